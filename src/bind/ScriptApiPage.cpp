/*
 * Renders component descriptions as Markdown and splices the result into a page. Described walks
 * modules, then types, then fields, collecting table rows and the enumerations met on the way, so
 * that each table is written before the enumerations it refers to. Replace then puts that text
 * between the two markers, which it keeps, so the same page can be regenerated again and again.
 */
#include "bind/ScriptApiPage.h"

#include <set>
#include <stdexcept>

#include "engine/core/ComponentRegistry.h"

namespace bindings {

namespace {

using engine::FieldDescription;
using engine::FieldType;

std::string TypeOf(const FieldDescription& f) {
    switch (f.type) {
        case FieldType::Enum: return "`" + f.typeName + "`";
        case FieldType::Object: return f.typeName.empty() ? "object" : "`" + f.typeName + "`";
        default: return std::string(engine::FieldTypeName(f.type));
    }
}

// Table cells may not hold a bare '|'.
std::string Cell(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += "\\|";
        else out += c;
    }
    return out;
}

// Ends `out` with one blank line (a paragraph break), however it ended.
void Paragraph(std::string& out) {
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // Trailing newlines were stripped first, so text ending in one, two or no newlines gets the
    // same single blank line.
    out += "\n\n";
}

}  // namespace

std::string ScriptApiPage::Described(const std::vector<Module>& modules, const engine::ComponentRegistry& types) {
    std::string out;
    std::set<std::string> enumsShown;
    for (const Module& m : modules) {
        Paragraph(out);
        out += "### " + m.title + "\n";
        for (const engine::ComponentDescription* d : m.types) {
            const engine::ComponentDescription* known = types.Find(d->name);
            // The registry's entry for this name decides the base; the description's own base is
            // used only when the registry does not know the type.
            std::string base = known ? known->base : d->base;
            Paragraph(out);
            out += "#### `" + d->name + "`" + (base.empty() ? "" : " : `" + base + "`") +
                   (d->create ? "" : " (a base: found by look-ups, not added by name)") + "\n\n";
            if (!d->doc.empty()) out += d->doc + "\n\n";
            std::string rows;
            std::vector<const FieldDescription*> enums;
            for (const FieldDescription& f : d->fields) {
                if (!f.InScripts()) continue;
                std::string notes = f.doc;
                // The remark stands alone in lower case, or follows the field's own note as a new
                // sentence.
                if (!f.InFiles() && f.Writable()) notes += notes.empty() ? "not in templates" : " Not in templates.";
                rows += "| `" + f.name + "` | " + TypeOf(f) + " | " + (f.Writable() ? "read, write" : "read") + " | " +
                        Cell(notes) + " |\n";
                // insert().second is true only the first time a type name is seen, so an
                // enumeration used by several fields or types is listed once on the page, under
                // its first user.
                if (f.type == FieldType::Enum && enumsShown.insert(f.typeName).second) enums.push_back(&f);
            }
            if (!rows.empty()) out += "| Property | Type | Access | Notes |\n|---|---|---|---|\n" + rows + "\n";
            for (const FieldDescription* f : enums) {
                out += "`" + f->typeName + "`: ";
                // The number printed is the name's position: two names A and B give "`A` 0, `B`
                // 1".
                for (std::size_t i = 0; i < f->enumNames.size(); ++i)
                    out += (i ? ", " : "") + std::string("`") + f->enumNames[i] + "` " + std::to_string(i);
                out += ".\n\n";
            }
        }
    }
    Paragraph(out);
    // The first Paragraph call met an empty string and left two newlines in front. One is dropped
    // here because Replace adds one after the begin marker, which makes a single blank line there.
    return out.substr(1);
}

std::string ScriptApiPage::Replace(const std::string& page, const std::string& section) {
    auto begin = page.find(kBegin);
    auto end = page.find(kEnd);
    // Markers in the wrong order are refused like missing ones, since the text between them could
    // not be cut out.
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        throw std::invalid_argument("the page has no generated section (marker lines missing)");
    begin += kBegin.size();
    // substr(end) starts at the end marker itself, so both markers survive.
    return page.substr(0, begin) + "\n" + section + page.substr(end);
}

}  // namespace bindings
