#pragma once
// A font from a bundle: the face is opened when the asset loads, so a
// damaged file fails its load. Put faces together with FontFamily to lay
// text out in them.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/text/Font.h"

namespace engine {

class FontAsset : public Asset {
public:
    static constexpr AssetType kType = AssetType::Font;
    FontAsset(std::string name, std::shared_ptr<Font> font);
    std::string_view TypeName() const override { return "Font"; }

    // Null once the asset has been destroyed; layouts that hold it keep it alive.
    const std::shared_ptr<Font>& GetFont() const { return font_; }

    // Throws std::invalid_argument with FreeType's reason.
    static std::shared_ptr<FontAsset> Decode(std::string name, std::span<const std::uint8_t> bytes);

protected:
    void ReleasePayload() override { font_.reset(); }

private:
    std::shared_ptr<Font> font_;
};

}  // namespace engine
