#pragma once
// One font face (a TrueType or OpenType file) through FreeType: glyph
// lookup, advances and line metrics at a pixel size, and glyph bitmaps.
// Advances are the hinted ones, whole pixels, and cached per size.
// Main thread only: a face is not safe to share between threads.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// Styles a face lacks, made from its outlines: bold thickens the strokes (and
// widens the advance), italic slants them.
struct FontSynthetic {
    bool bold = false;
    bool italic = false;
};

class Font {
public:
    // Throws std::runtime_error naming the file and FreeType's reason.
    static std::shared_ptr<Font> Load(const std::filesystem::path& file);
    // A font held in memory (from a bundle); `name` is used in errors.
    static std::shared_ptr<Font> FromMemory(std::vector<std::uint8_t> bytes, std::string name);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Name() const { return name_; }

    struct LineMetrics {
        float ascender = 0;   // above the baseline, positive
        float descender = 0;  // below the baseline, positive
        float lineHeight = 0; // baseline to baseline
    };
    LineMetrics Metrics(int pixelSize);
    // 0 when the face has no glyph for `cp` (it draws as the face's missing-glyph box).
    unsigned GlyphIndex(char32_t cp);
    using Synthetic = FontSynthetic;
    float Advance(unsigned glyph, int pixelSize, Synthetic synthetic = {});

    struct Bitmap {
        int width = 0, height = 0;
        int left = 0, top = 0;  // from the pen position on the baseline to the bitmap's top-left
        std::vector<std::uint8_t> coverage;  // rows top first, width bytes each
    };
    Bitmap Render(unsigned glyph, int pixelSize, Synthetic synthetic = {});

private:
    struct Handles;
    Font(std::unique_ptr<Handles> handles, std::string name);
    void SetSize(int pixelSize);

    std::unique_ptr<Handles> handles_;
    std::string name_;
    int size_ = 0;
    std::unordered_map<char32_t, unsigned> glyphs_;
    std::unordered_map<std::uint64_t, float> advances_;  // key: glyph << 17 | bold << 16 | size
    std::unordered_map<int, LineMetrics> metrics_;
};

}  // namespace engine
