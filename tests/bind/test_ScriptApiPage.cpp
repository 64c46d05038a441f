// docs/script-api.md carries a section made from the component descriptions;
// this fails when the committed page no longer matches them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "bind/ScriptApiPage.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/CoreComponents.h"
#include "engine/ui/UiComponents.h"

namespace {

// Renders the section from the live descriptions, splices it into the page on disk and requires
// the result to equal that page. Descriptions travel as pointers into local vectors, which must
// outlive the rendering. Setting an environment variable also writes the spliced page back.
std::vector<const engine::ComponentDescription*> Pointers(const std::vector<engine::ComponentDescription>& list) {
    std::vector<const engine::ComponentDescription*> out;
    for (const auto& d : list) out.push_back(&d);
    return out;
}

TEST(ScriptApiPage, CommittedPageMatchesTheDescriptions) {
    engine::ComponentRegistry types;
    engine::CoreComponents::Register(types);
    engine::RegisterUiComponents(types);
    const auto roots = engine::CoreComponents::Roots();
    const auto core = engine::CoreComponents::Descriptions();
    const auto ui = engine::UiComponents::Descriptions();
    auto coreTypes = Pointers(roots);
    for (const auto* d : Pointers(core)) coreTypes.push_back(d);
    std::string section = bindings::ScriptApiPage::Described({{"Core", coreTypes}, {"UI", Pointers(ui)}}, types);

    const std::string path = std::string(CELLARS_SOURCE_DIR) + "/docs/script-api.md";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream page;
    page << in.rdbuf();
    std::string fresh = bindings::ScriptApiPage::Replace(page.str(), section);
    // The variable only has to exist, whatever its value. The comparison below still uses the text
    // read earlier, so a run that updates a stale page fails and the next one passes.
    if (std::getenv("CELLARS_UPDATE_DOCS")) std::ofstream(path) << fresh;
    EXPECT_EQ(page.str(), fresh) << "docs/script-api.md is stale; rewrite its generated section with\n"
                                    "  CELLARS_UPDATE_DOCS=1 build/asan/tests/test_bind --gtest_filter='ScriptApiPage.*'";
    // Equality alone would also hold if both sections were empty; these two checks require a base
    // type and enum values to be rendered.
    EXPECT_NE(section.find("#### `Text` : `Graphic`"), std::string::npos);
    EXPECT_NE(section.find("`TextAnchor`: `UpperLeft` 0"), std::string::npos);
}

TEST(ScriptApiPage, APageWithoutMarkersIsRefused) {
    EXPECT_THROW(bindings::ScriptApiPage::Replace("# no markers\n", "x"), std::invalid_argument);
}

}  // namespace
