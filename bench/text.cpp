// Glyph layout of 10,000 characters of UI text (words, spaces, a line feed
// now and then) with DejaVu Sans at 20 pixels:
//  * ours: TextGenerator::Populate wrapping into a 640-pixel box, with its
//    glyph atlas and advance caches warm (a label laid out again), producing
//    lines, pen positions and a quad per character; and the same for a
//    fresh font family (faces opened, glyphs rasterised: a first frame);
//  * the baseline: FreeType's own loop over the same text, FT_Load_Char and
//    add the advance, which measures and places nothing else.
// Target: ours within 2x of the baseline.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>
#include <string>

#include "jobs.h"
#include "engine/text/FontFamily.h"
#include "engine/text/TextGenerator.h"
#include "engine/text/Utf8.h"

namespace {

constexpr int kCharacters = 10000;

std::string SampleText() {
    const std::string words[] = {"Quest", "reward:", "gold", "x250,", "a", "rare", "sword", "and", "the",
                                 "Dragon's", "key.", "Tap", "to", "collect", "before", "midnight!"};
    std::string text;
    for (int i = 0; static_cast<int>(text.size()) < kCharacters; ++i) {
        text += words[i % 16];
        text += (i % 23 == 22) ? '\n' : ' ';
    }
    text.resize(kCharacters);
    return text;
}

void BM_Layout_Ours(benchmark::State& state) {
    const std::string text = SampleText();
    engine::TextGenerator generator;
    engine::TextSettings settings;
    settings.font = generator.DefaultFont();
    settings.fontSize = 20;
    settings.richText = false;
    settings.verticalOverflow = engine::VerticalWrapMode::Overflow;
    settings.box = {0, 0, 640, 100000};
    generator.Populate(text, settings);  // warm: glyphs rasterised, advances cached
    for (auto _ : state) {
        auto layout = generator.Populate(text, settings);
        benchmark::DoNotOptimize(layout.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The first layout of a fresh font family: faces opened, glyphs rasterised
// into the atlas and advances measured, as for a screen's first frame.
void BM_Layout_OursCold(benchmark::State& state) {
    const std::string text = SampleText();
    engine::TextSettings settings;
    settings.fontSize = 20;
    settings.richText = false;
    settings.verticalOverflow = engine::VerticalWrapMode::Overflow;
    settings.box = {0, 0, 640, 100000};
    for (auto _ : state) {
        engine::TextGenerator generator;
        settings.font = generator.DefaultFont();
        auto layout = generator.Populate(text, settings);
        benchmark::DoNotOptimize(layout.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_Layout_FreeTypeAdvance(benchmark::State& state) {
    const std::string text = SampleText();
    const auto codePoints = engine::Utf8::Decode(text);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    const std::string file = std::string(engine::FontFamily::kDefaultFolder) + "/DejaVuSans.ttf";
    if (FT_Init_FreeType(&library) || FT_New_Face(library, file.c_str(), 0, &face) || FT_Set_Pixel_Sizes(face, 0, 20))
        throw std::runtime_error("cannot open " + file);
    for (auto _ : state) {
        FT_Pos pen = 0;
        for (char32_t cp : codePoints)
            if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) pen += face->glyph->advance.x;
        benchmark::DoNotOptimize(pen);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

BENCHMARK(BM_Layout_Ours)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Layout_OursCold)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Layout_FreeTypeAdvance)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return benchratio::RunWithRatios(argc, argv,
                                     {{"BM_Layout_Ours/real_time", "BM_Layout_FreeTypeAdvance/real_time"},
                                      {"BM_Layout_OursCold/real_time", "BM_Layout_FreeTypeAdvance/real_time"}});
}
