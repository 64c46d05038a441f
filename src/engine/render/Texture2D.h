#pragma once
// A 2D image in memory that code can read and write. It keeps two copies of
// its pixels: the readable one that GetPixel/SetPixel work on, and the applied
// one that renderers sample. Changes become visible only on Apply, so many
// writes (a fog mask stamped cell by cell) show up together.
// Pixel (0, 0) is the bottom-left corner, as texture coordinates count; PNG
// files store their top row first and are flipped on the way in and out.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/TextureFormat.h"

namespace engine {

class Texture2D : public Object {
public:
    // Largest side accepted, so a hostile size in a file cannot exhaust memory.
    static constexpr int kMaxSize = 16384;

    // A texture of transparent black (opaque black for RGB24). Throws
    // std::invalid_argument for a size outside 1..kMaxSize.
    Texture2D(int width, int height, TextureFormat format);
    // Takes rows bottom first, BytesPerPixel(format) bytes a pixel, already applied.
    Texture2D(int width, int height, TextureFormat format, std::vector<std::uint8_t> pixels);
    std::string_view TypeName() const override { return "Texture2D"; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    TextureFormat Format() const { return format_; }

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

    // The readable copy. Out-of-range coordinates read as clear and are not written.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    // A block of w x h pixels from (x, y), row by row from the bottom. Throws
    // std::out_of_range when the block leaves the texture, and
    // std::invalid_argument when `colors` does not hold w x h entries.
    std::vector<Color> GetPixels(int x, int y, int w, int h) const;
    void SetPixels(int x, int y, int w, int h, std::span<const Color> colors);
    // Copies the w x h block at (x, y) of `source`'s readable pixels (a
    // framebuffer, another texture) to (destX, destY) here, converting the
    // format; pending until Apply. Throws std::out_of_range when either
    // block leaves its texture.
    void ReadPixels(const Texture2D& source, int x, int y, int w, int h, int destX = 0, int destY = 0);
    // The readable bytes, for bulk work in the texture's own format; taking
    // them writable counts as a pending change.
    std::span<std::uint8_t> RawData();
    std::span<const std::uint8_t> RawData() const { return pixels_; }

    // Makes the pending changes visible to renderers.
    void Apply();
    bool HasPendingChanges() const { return pending_; }
    // Counts Apply calls that changed something, so caches know when to refresh.
    std::uint64_t AppliedVersion() const { return version_; }
    // What renderers see: the pixels as of the last Apply.
    std::span<const std::uint8_t> AppliedData() const { return applied_; }
    Color GetAppliedPixel(int x, int y) const;
    // The applied pixels at texture coordinate `uv` (0..1 over the texture),
    // honouring the wrap and filter modes.
    Color Sample(Vector2 uv) const;

    // Frees both copies and marks the texture destroyed; it keeps its size,
    // every read comes back clear and writes are dropped.
    void Destroy();

private:
    Color Read(std::span<const std::uint8_t> from, int x, int y) const;
    int WrapCoordinate(int i, int size) const;

    int width_;
    int height_;
    TextureFormat format_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> applied_;
    bool pending_ = false;
    std::uint64_t version_ = 0;
};

}  // namespace engine
