/*
 * Turns the JSON text of a sheet into sprites that share one texture, stopping at the first fault
 * with an exception that carries its JSON path. Unknown keys are errors at both levels, so a
 * misspelt optional key is reported instead of quietly leaving its default in place. A loader can
 * ask for the image name first, load that image, then pass the same text back with the texture.
 * Nothing is kept between those calls, so each one parses the text from the start.
 */
#include "engine/render/SpriteSheet.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace engine {

namespace {

using json = nlohmann::json;

// Being noreturn, it lets callers dereference an iterator right after the check that would have
// failed.
[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw std::invalid_argument(path + ": " + reason);
}

json ParseDocument(std::string_view text) {
    // The last argument turns parser exceptions off, so a syntax error comes back as a discarded
    // value and is reported through Fail like the other faults.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) Fail("$", "not valid JSON");
    if (!doc.is_object()) Fail("$", "a sprite sheet is a JSON object");
    for (auto& [key, value] : doc.items())
        if (key != "texture" && key != "pixelsPerUnit" && key != "sprites") Fail("$." + key, "unknown key");
    return doc;
}

// The count must match exactly, and a bad element is reported under the path of the whole array.
std::vector<float> Numbers(const json& v, std::size_t count, const std::string& path) {
    if (!v.is_array() || v.size() != count)
        Fail(path, "expected an array of " + std::to_string(count) + " numbers");
    std::vector<float> out;
    for (auto& n : v) {
        if (!n.is_number()) Fail(path, "expected an array of " + std::to_string(count) + " numbers");
        out.push_back(n.get<float>());
    }
    return out;
}

}  // namespace

std::string SpriteSheet::TextureFileOf(std::string_view text) {
    json doc = ParseDocument(text);
    auto it = doc.find("texture");
    if (it == doc.end() || !it->is_string() || it->get<std::string>().empty())
        Fail("$.texture", "expected the image's file name");
    std::string file = it->get<std::string>();
    // Both separators are refused whatever the platform, and so are the two names that mean
    // folders.
    if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos || file == "." || file == "..")
        Fail("$.texture", "\"" + file + "\" must be a file name in the sheet's folder");
    return file;
}

SpriteSheet SpriteSheet::Parse(std::string_view text, std::shared_ptr<Texture2D> texture) {
    if (!texture) throw std::invalid_argument("sprite sheet without a texture");
    SpriteSheet sheet;
    sheet.textureFile_ = TextureFileOf(text);
    json doc = ParseDocument(text);
    float ppu = 100;
    if (auto it = doc.find("pixelsPerUnit"); it != doc.end()) {
        // The test is made on the float, so a positive number too small for one becomes 0 and is
        // refused too.
        if (!it->is_number() || !(it->get<float>() > 0)) Fail("$.pixelsPerUnit", "expected a positive number");
        ppu = it->get<float>();
    }
    auto list = doc.find("sprites");
    if (list == doc.end() || !list->is_array()) Fail("$.sprites", "expected an array of sprites");
    const float height = static_cast<float>(texture->Height());
    // Find returns the first match, so a repeated name would make the later sprite unreachable by
    // name.
    std::set<std::string, std::less<>> names;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string at = "$.sprites[" + std::to_string(i) + "]";
        const json& entry = (*list)[i];
        if (!entry.is_object()) Fail(at, "expected an object");
        for (auto& [key, value] : entry.items())
            if (key != "name" && key != "rect" && key != "pivot" && key != "border") Fail(at + "." + key, "unknown key");
        auto name = entry.find("name");
        if (name == entry.end() || !name->is_string() || name->get<std::string>().empty())
            Fail(at + ".name", "expected a name");
        if (!names.insert(name->get<std::string>()).second)
            Fail(at + ".name", "\"" + name->get<std::string>() + "\" is named twice");
        if (!entry.contains("rect")) Fail(at + ".rect", "missing");
        // In a texture 256 high, [0, 0, 64, 32] gets y = 256 - 0 - 32 = 224, the lower edge of the
        // top strip. Only the rect is flipped; pivot and border pass through as written.
        auto r = Numbers(entry["rect"], 4, at + ".rect");
        // Top-down in the file, bottom-up in the texture.
        Rect rect{r[0], height - r[1] - r[3], r[2], r[3]};
        Vector2 pivot{0.5f, 0.5f};
        if (entry.contains("pivot")) {
            auto p = Numbers(entry["pivot"], 2, at + ".pivot");
            pivot = {p[0], p[1]};
        }
        SpriteBorder border;
        if (entry.contains("border")) {
            auto b = Numbers(entry["border"], 4, at + ".border");
            border = {b[0], b[1], b[2], b[3]};
        }
        std::shared_ptr<Sprite> sprite;
        try {
            sprite = Sprite::Create(texture, rect, pivot, ppu, border);
        } catch (const std::invalid_argument& e) {
            // Report the rect as written, not as flipped.
            std::string reason = e.what();
            // This matches on the wording of the message from Sprite::Create, so the two must
            // change together. Other reasons pass through unaltered.
            if (reason.find("leaves") != std::string::npos)
                reason = "[" + entry["rect"][0].dump() + ", " + entry["rect"][1].dump() + ", " + entry["rect"][2].dump() +
                         ", " + entry["rect"][3].dump() + "] reaches past the " + std::to_string(texture->Width()) +
                         "x" + std::to_string(texture->Height()) + " texture";
            Fail(at, reason);
        }
        sprite->SetName(name->get<std::string>());
        sheet.sprites_.push_back(std::move(sprite));
    }
    return sheet;
}

std::shared_ptr<Sprite> SpriteSheet::Find(std::string_view name) const {
    auto it = std::find_if(sprites_.begin(), sprites_.end(), [&](auto& s) { return s->Name() == name; });
    return it == sprites_.end() ? nullptr : *it;
}

}  // namespace engine
