/*
 * Stores an image as two byte buffers of equal size, one edited and one sampled, and copies the
 * first over the second on Apply. Writes raise a pending flag; without it Apply does nothing, and
 * with it Apply clears the flag and advances the version. Pixel reads of either copy share one
 * bounds-checked decoder, and block operations check the whole block before going pixel by pixel.
 * After Destroy both buffers are empty while the size remains, so code that indexes them has to
 * test for emptiness as well as range.
 */
#include "engine/render/Texture2D.h"

#include "engine/render/ColorBytes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

// The range check comes before the product, which therefore stays at or below 16384 * 16384 * 4 =
// 1073741824 bytes.
std::size_t CheckedSize(int width, int height, TextureFormat format) {
    if (width < 1 || height < 1 || width > Texture2D::kMaxSize || height > Texture2D::kMaxSize)
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is outside 1.." + std::to_string(Texture2D::kMaxSize));
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
           static_cast<std::size_t>(BytesPerPixel(format));
}

// Blends the four channels independently, without weighting colour by alpha. The factor is not
// clamped; Sample passes fractions between 0 and 1.
Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

std::string_view TextureFormatName(TextureFormat f) {
    switch (f) {
        case TextureFormat::Alpha8: return "Alpha8";
        case TextureFormat::RGB24: return "RGB24";
        case TextureFormat::RGBA32: return "RGBA32";
    }
    return "?";
}

// CheckedSize runs in the initialiser, so a bad size throws before memory is taken. Both copies
// start out the same size, which Apply relies on.
Texture2D::Texture2D(int width, int height, TextureFormat format)
    : width_(width), height_(height), format_(format), pixels_(CheckedSize(width, height, format), 0) {
    applied_ = pixels_;
}

Texture2D::Texture2D(int width, int height, TextureFormat format, std::vector<std::uint8_t> pixels)
    : width_(width), height_(height), format_(format), pixels_(std::move(pixels)) {
    // Rows are packed without padding: a 2x2 RGB24 image needs exactly 12 bytes.
    if (pixels_.size() != CheckedSize(width, height, format))
        throw std::invalid_argument("texture of " + std::to_string(width) + "x" + std::to_string(height) + " " +
                                    std::string(TextureFormatName(format)) + " given " +
                                    std::to_string(pixels_.size()) + " bytes");
    applied_ = pixels_;
}

Color Texture2D::Read(std::span<const std::uint8_t> from, int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || from.empty()) return Color::Clear();
    const int bpp = BytesPerPixel(format_);
    // The cast widens the product before it can overflow an int. In an RGB24 texture 4 wide, pixel
    // (1, 2) starts at byte (2 * 4 + 1) * 3 = 27.
    const std::uint8_t* p = from.data() + (static_cast<std::size_t>(y) * width_ + x) * bpp;
    switch (format_) {
        case TextureFormat::Alpha8: return {1, 1, 1, ChannelFromByte(p[0])};
        case TextureFormat::RGB24: return {ChannelFromByte(p[0]), ChannelFromByte(p[1]), ChannelFromByte(p[2]), 1};
        case TextureFormat::RGBA32: return {ChannelFromByte(p[0]), ChannelFromByte(p[1]), ChannelFromByte(p[2]), ChannelFromByte(p[3])};
    }
    return Color::Clear();
}

Color Texture2D::GetPixel(int x, int y) const { return Read(pixels_, x, y); }
Color Texture2D::GetAppliedPixel(int x, int y) const { return Read(applied_, x, y); }

// Channels the format lacks are dropped: Alpha8 keeps only alpha, RGB24 everything but alpha.
// Writing the colour a pixel already has still counts as a pending change.
void Texture2D::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return;
    const int bpp = BytesPerPixel(format_);
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * bpp;
    switch (format_) {
        case TextureFormat::Alpha8: p[0] = ChannelToByte(c.a); break;
        case TextureFormat::RGB24: p[0] = ChannelToByte(c.r), p[1] = ChannelToByte(c.g), p[2] = ChannelToByte(c.b); break;
        case TextureFormat::RGBA32:
            p[0] = ChannelToByte(c.r), p[1] = ChannelToByte(c.g), p[2] = ChannelToByte(c.b), p[3] = ChannelToByte(c.a);
            break;
    }
    pending_ = true;
}

namespace {
// Subtracting from the size avoids the overflow that x + w could cause. With width 8 and w 4, x =
// 4 passes and x = 5 throws. An empty block is accepted, even at x == width.
void CheckBlock(int x, int y, int w, int h, int width, int height) {
    if (x < 0 || y < 0 || w < 0 || h < 0 || x > width - w || y > height - h)
        throw std::out_of_range("block " + std::to_string(w) + "x" + std::to_string(h) + " at (" + std::to_string(x) +
                                ", " + std::to_string(y) + ") leaves the " + std::to_string(width) + "x" +
                                std::to_string(height) + " texture");
}
}  // namespace

std::vector<Color> Texture2D::GetPixels(int x, int y, int w, int h) const {
    CheckBlock(x, y, w, h, width_, height_);
    std::vector<Color> out;
    out.reserve(static_cast<std::size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.push_back(GetPixel(x + i, y + j));
    return out;
}

// Both checks come before the first write, so a throw leaves the pixels untouched.
void Texture2D::SetPixels(int x, int y, int w, int h, std::span<const Color> colors) {
    CheckBlock(x, y, w, h, width_, height_);
    if (colors.size() != static_cast<std::size_t>(w) * h)
        throw std::invalid_argument("block " + std::to_string(w) + "x" + std::to_string(h) + " given " +
                                    std::to_string(colors.size()) + " colours");
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) SetPixel(x + i, y + j, colors[static_cast<std::size_t>(j) * w + i]);
}

void Texture2D::ReadPixels(const Texture2D& source, int x, int y, int w, int h, int destX, int destY) {
    CheckBlock(destX, destY, w, h, width_, height_);
    // The block is copied out in full before anything is written, so the source may be this same
    // texture with overlapping blocks. Going through Color is what converts between formats.
    const auto block = source.GetPixels(x, y, w, h);
    SetPixels(destX, destY, w, h, block);
}

std::span<std::uint8_t> Texture2D::RawData() {
    // The flag is raised when the span is handed out, not when bytes change through it. Ask for
    // the span again after an Apply, or later writes will not be marked.
    if (!pixels_.empty()) pending_ = true;
    return pixels_;
}

void Texture2D::Apply() {
    if (!pending_) return;
    if (pixels_.empty()) return;
    // Copies in place without resizing, so spans from AppliedData stay valid and show the new
    // pixels.
    std::copy(pixels_.begin(), pixels_.end(), applied_.begin());
    pending_ = false;
    ++version_;
}

int Texture2D::WrapCoordinate(int i, int size) const {
    switch (wrapMode) {
        case TextureWrapMode::Clamp: return std::clamp(i, 0, size - 1);
        // The remainder of a negative number is negative in C++, hence the second step: for size
        // 4, -1 gives -1, then 3.
        case TextureWrapMode::Repeat: return ((i % size) + size) % size;
        case TextureWrapMode::Mirror: {
            int period = 2 * size;
            // Runs forwards then backwards, repeating the edge texel: for size 4 the period is 8,
            // so 4 maps to 3, and -1 becomes 7 and maps to 0.
            int m = ((i % period) + period) % period;
            return m < size ? m : period - 1 - m;
        }
    }
    return 0;
}

Color Texture2D::Sample(Vector2 uv) const {
    // Clamping would let a NaN through, and converting that to int is undefined.
    if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return Color::Clear();
    // Texel centres sit at half-integers, so uv 0 and 1 are the outer edges.
    // Far-off coordinates are pulled in so they convert to int safely.
    constexpr float kFar = 1 << 24;
    const float fx = std::clamp(uv.x * static_cast<float>(width_), -kFar, kFar);
    const float fy = std::clamp(uv.y * static_cast<float>(height_), -kFar, kFar);
    if (filterMode == FilterMode::Point) {
        return GetAppliedPixel(WrapCoordinate(static_cast<int>(std::floor(fx)), width_),
                               WrapCoordinate(static_cast<int>(std::floor(fy)), height_));
    }
    // Shifting by half a texel makes x0 the texel whose centre lies at or before the point. At
    // width 4, uv.x 0.5 gives fx 2 and sx 1.5, so texels 1 and 2 are blended equally.
    const float sx = fx - 0.5f, sy = fy - 0.5f;
    const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
    const float tx = sx - static_cast<float>(x0), ty = sy - static_cast<float>(y0);
    // Each neighbour is wrapped separately, so under Repeat the last column blends with the first
    // across the seam.
    auto at = [&](int x, int y) { return GetAppliedPixel(WrapCoordinate(x, width_), WrapCoordinate(y, height_)); };
    return Lerp(Lerp(at(x0, y0), at(x0 + 1, y0), tx), Lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx), ty);
}

void Texture2D::Destroy() {
    MarkDestroyed();
    // Swapping with an empty vector releases the storage, which clear() would keep. Spans handed
    // out earlier dangle from here on.
    std::vector<std::uint8_t>().swap(pixels_);
    std::vector<std::uint8_t>().swap(applied_);
    pending_ = false;
}

}  // namespace engine
