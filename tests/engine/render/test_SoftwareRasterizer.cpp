// Drawing quads into a framebuffer, checked pixel by pixel against small
// images written out by hand.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/render/PngCodec.h"
#include "engine/render/SoftwareRasterizer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteGeometry.h"
#include "engine/text/FontFamily.h"
#include "engine/text/TextGenerator.h"

namespace {

using engine::Color;
using engine::QuadVertex;
using engine::SoftwareRasterizer;
using engine::Texture2D;
using engine::TextureFormat;

struct Rgb {
    int r, g, b;
};
const std::map<char, Rgb> kLegend{
    {'k', {0, 0, 0}},       {'R', {255, 0, 0}},     {'G', {0, 255, 0}}, {'B', {0, 0, 255}},
    {'W', {255, 255, 255}}, {'h', {128, 128, 128}}, {'p', {255, 128, 128}},
};

// `rows` top row first, one letter of kLegend a pixel; one step of tolerance per channel.
void ExpectImage(const Texture2D& frame, const std::vector<std::string>& rows) {
    ASSERT_EQ(static_cast<int>(rows.size()), frame.Height());
    std::string got;
    bool same = true;
    for (int row = 0; row < frame.Height(); ++row) {
        const int y = frame.Height() - 1 - row;
        for (int x = 0; x < frame.Width(); ++x) {
            Color c = frame.GetPixel(x, y);
            const Rgb want = kLegend.at(rows[row][x]);
            const int r = static_cast<int>(c.r * 255 + 0.5f), g = static_cast<int>(c.g * 255 + 0.5f),
                      b = static_cast<int>(c.b * 255 + 0.5f);
            if (std::abs(r - want.r) > 1 || std::abs(g - want.g) > 1 || std::abs(b - want.b) > 1) same = false;
            got += "(" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + ")";
        }
        got += "\n";
    }
    EXPECT_TRUE(same) << got;
}

std::array<QuadVertex, 4> Quad(float x0, float y0, float x1, float y1, Color color = Color::White(),
                               engine::Rect uv = {0, 0, 1, 1}) {
    return {{{{x0, y1}, {uv.x, uv.YMax()}, color},
             {{x1, y1}, {uv.XMax(), uv.YMax()}, color},
             {{x1, y0}, {uv.XMax(), uv.y}, color},
             {{x0, y0}, {uv.x, uv.y}, color}}};
}

// 2x2: red, green along the bottom; blue, white along the top.
std::shared_ptr<Texture2D> Checker() {
    auto t = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32);
    t->SetPixel(0, 0, {1, 0, 0, 1});
    t->SetPixel(1, 0, {0, 1, 0, 1});
    t->SetPixel(0, 1, {0, 0, 1, 1});
    t->SetPixel(1, 1, Color::White());
    t->filterMode = engine::FilterMode::Point;
    t->Apply();
    return t;
}

TEST(SoftwareRasterizer, TexturedAndBlendedQuadsMatchAHandMadeImage) {
    Texture2D frame(6, 4, TextureFormat::RGBA32);
    SoftwareRasterizer r(frame);
    r.Clear(Color::Black());
    auto checker = Checker();
    r.DrawQuad(Quad(1, 0, 5, 4), checker.get());  // each texel covers 2x2 pixels
    r.DrawQuad(Quad(0, 0, 2, 1, {1, 1, 1, 0.5f}), nullptr);  // half white over black and over red
    ExpectImage(frame, {
                           "kBBWWk",
                           "kBBWWk",
                           "kRRGGk",
                           "hpRGGk",
                       });
}

TEST(SoftwareRasterizer, NeighbouringTrianglesNeverDrawAPixelTwice) {
    // Half-white quads: a pixel drawn twice would be 191 grey, not 128.
    Texture2D frame(5, 5, TextureFormat::RGBA32);
    SoftwareRasterizer r(frame);
    r.Clear(Color::Black());
    const Color half{1, 1, 1, 0.5f};
    // The shared edge x = 2.5 runs through pixel centres.
    r.DrawQuad(Quad(0, 0, 2.5f, 2, half), nullptr);
    r.DrawQuad(Quad(2.5f, 0, 5, 2, half), nullptr);
    // A diamond whose diagonal (between its two triangles, x = 2.5) crosses pixel centres.
    const std::array<QuadVertex, 4> diamond{{{{2.5f, 2}, {}, half}, {{5, 3.5f}, {}, half}, {{2.5f, 5}, {}, half},
                                             {{0, 3.5f}, {}, half}}};
    r.DrawQuad(diamond, nullptr);
    ExpectImage(frame, {
                           "kkhkk",
                           "hhhhh",
                           "kkhkk",
                           "hhhhh",
                           "hhhhh",
                       });
}

TEST(SoftwareRasterizer, AFrameReadBackIntoRgb24SurvivesPng) {
    Texture2D frame(3, 2, TextureFormat::RGBA32);
    SoftwareRasterizer r(frame);
    r.Clear(Color::Black());
    auto checker = Checker();
    r.DrawQuad(Quad(1, 0, 3, 2), checker.get());
    Texture2D shot(3, 2, TextureFormat::RGB24);
    shot.ReadPixels(frame, 0, 0, 3, 2);
    EXPECT_TRUE(shot.HasPendingChanges());
    auto back = engine::PngCodec::Decode(engine::PngCodec::Encode(shot));
    EXPECT_EQ(back->Format(), TextureFormat::RGB24);
    ExpectImage(*back, {"kBW", "kRG"});
    // A part of the frame into a corner of a larger texture; blocks that leave either are refused.
    Texture2D part(4, 4, TextureFormat::RGB24);
    part.ReadPixels(frame, 1, 1, 2, 1, 2, 3);
    ExpectImage(part, {"kkBW", "kkkk", "kkkk", "kkkk"});
    EXPECT_THROW(part.ReadPixels(frame, 2, 0, 2, 1), std::out_of_range);
    EXPECT_THROW(part.ReadPixels(frame, 0, 0, 3, 2, 2, 0), std::out_of_range);
}

TEST(SoftwareRasterizer, TextureChangesShowInTheFrameOnlyAfterApply) {
    Texture2D frame(2, 1, TextureFormat::RGBA32);
    SoftwareRasterizer r(frame);
    auto checker = Checker();
    auto draw = [&] {
        r.Clear(Color::Black());
        r.DrawQuad(Quad(0, 0, 2, 1, Color::White(), {0, 0, 1, 0.5f}), checker.get());  // the bottom row: red, green
    };
    draw();
    ExpectImage(frame, {"RG"});
    checker->SetPixel(0, 0, {0, 0, 1, 1});
    draw();
    ExpectImage(frame, {"RG"});
    checker->Apply();
    draw();
    ExpectImage(frame, {"BG"});
}

TEST(SoftwareRasterizer, ClipRectAndSlicedSpritesDrawWhereTheyShould) {
    Texture2D frame(4, 3, TextureFormat::RGBA32);
    SoftwareRasterizer r(frame);
    r.Clear(Color::Black());
    r.SetClipRect(engine::Rect{1, 1, 2, 2});
    r.DrawQuad(Quad(0, 0, 4, 3), nullptr);
    ExpectImage(frame, {"kWWk", "kWWk", "kkkk"});
    EXPECT_THROW(SoftwareRasterizer{*Checker() /* RGBA32 is fine */}.DrawQuads(std::vector<QuadVertex>(3), nullptr),
                 std::invalid_argument);
    // Corners a broken layout can produce draw nothing.
    r.Clear(Color::Black());
    r.DrawQuad(Quad(std::nanf(""), 0, 4, 3), nullptr);
    r.DrawQuad(Quad(-1e30f, -1e30f, 1e30f, 1e30f, {1, 0, 0, 1}), nullptr);  // huge but finite: clipped
    ExpectImage(frame, {"kRRk", "kRRk", "kkkk"});
    Texture2D alpha(1, 1, TextureFormat::Alpha8);
    EXPECT_THROW(SoftwareRasterizer{alpha}, std::invalid_argument);

    // A 2x2 sprite with a 1-pixel border sliced over 4x3: corners keep their texel, edges stretch.
    r.SetClipRect(std::nullopt);
    auto sprite = engine::Sprite::Create(Checker(), {0, 0, 2, 2}, {0.5f, 0.5f}, 100, {1, 1, 1, 1});
    for (const auto& q : engine::SpriteGeometry::Sliced(*sprite, {0, 0, 4, 3})) {
        const auto& p = q.position;
        const auto& uv = q.uv;
        std::array<QuadVertex, 4> v{{{{p.x, p.YMax()}, {uv.x, uv.YMax()}}, {{p.XMax(), p.YMax()}, {uv.XMax(), uv.YMax()}},
                                     {{p.XMax(), p.y}, {uv.XMax(), uv.y}}, {{p.x, p.y}, {uv.x, uv.y}}}};
        r.DrawQuad(v, sprite->GetTexture().get());
    }
    // A 2x2 sprite has no texels between its corners: the stretched slices
    // sample the boundary between texels, which falls to the upper-right one.
    ExpectImage(frame, {"BWWW", "BWWW", "RGGG"});
}

// Filled images drawn into an 8 x 8 (or 8 x 4) frame: which pixels they cover.
std::vector<std::string> DrawFill(engine::FillSettings fill, int w, int h, Color tint = Color::White()) {
    Texture2D frame(w, h, TextureFormat::RGBA32);
    SoftwareRasterizer r(frame);
    r.Clear(Color::Black());
    auto white = std::make_shared<Texture2D>(1, 1, TextureFormat::RGB24);
    white->SetPixel(0, 0, Color::White());
    white->Apply();
    auto sprite = engine::Sprite::Create(white, {0, 0, 1, 1});
    auto quads = engine::SpriteGeometry::Filled(*sprite, {0, 0, static_cast<float>(w), static_cast<float>(h)}, fill);
    for (auto& v : quads) v.color = tint;
    r.DrawQuads(quads, white.get());
    std::vector<std::string> rows;
    for (int y = h - 1; y >= 0; --y) {
        rows.emplace_back();
        for (int x = 0; x < w; ++x) {
            const float g = frame.GetPixel(x, y).r;
            // 'd': a half-white drawn twice (0.75).
            rows.back() += g > 0.9f ? 'W' : g > 0.65f ? 'd' : g > 0.4f ? 'h' : 'k';
        }
    }
    return rows;
}

TEST(SpriteFill, LinearAndRadialFillsCoverTheirShare) {
    using M = engine::FillMethod;
    const std::vector<std::string> none(8, "kkkkkkkk"), all(8, "WWWWWWWW");
    const std::vector<std::string> rightHalf(8, "kkkkWWWW"), leftHalf(8, "WWWWkkkk");
    auto quadrant = [](bool top, bool right) {
        std::vector<std::string> rows;
        for (int row = 0; row < 8; ++row) {
            const bool inRow = (row < 4) == top;
            rows.push_back(inRow ? (right ? "kkkkWWWW" : "WWWWkkkk") : "kkkkkkkk");
        }
        return rows;
    };
    struct Case {
        const char* what;
        engine::FillSettings fill;
        std::vector<std::string> expected;
    };
    for (auto& c : std::vector<Case>{
             {"horizontal from the right, half", {M::Horizontal, 1, 0.5f, true}, rightHalf},
             {"vertical from the top, a quarter", {M::Vertical, 1, 0.25f, true},
              {"WWWWWWWW", "WWWWWWWW", "kkkkkkkk", "kkkkkkkk", "kkkkkkkk", "kkkkkkkk", "kkkkkkkk", "kkkkkkkk"}},
             {"radial 360 from the top, clockwise, a quarter", {M::Radial360, 2, 0.25f, true}, quadrant(true, true)},
             {"radial 360 from the top, anticlockwise, a quarter", {M::Radial360, 2, 0.25f, false},
              quadrant(true, false)},
             {"radial 360 from the bottom, clockwise, half", {M::Radial360, 0, 0.5f, true}, leftHalf},
             {"radial 360 from the right, anticlockwise, three quarters", {M::Radial360, 1, 0.75f, false}, [&] {
                  auto rows = all;
                  for (int row = 4; row < 8; ++row) rows[static_cast<std::size_t>(row)] = "WWWWkkkk";  // all but bottom right
                  return rows;
              }()},
             {"radial 180 about the bottom edge, clockwise, half", {M::Radial180, 0, 0.5f, true}, leftHalf},
             // From straight down to straight right about (0, 4): everything below the middle.
             {"radial 180 about the left edge, anticlockwise, half", {M::Radial180, 1, 0.5f, false},
              {"kkkkkkkk", "kkkkkkkk", "kkkkkkkk", "kkkkkkkk", "WWWWWWWW", "WWWWWWWW", "WWWWWWWW", "WWWWWWWW"}},
             {"radial 90 about the top-right corner, whole", {M::Radial90, 2, 1, true}, all},
             {"nothing", {M::Radial360, 0, 0, true}, none},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DrawFill(c.fill, 8, 8), c.expected);
    }
}

TEST(SpriteFill, RadialCutsFollowTheAngleAndNeverOverlap) {
    using M = engine::FillSettings;
    // About the bottom-left corner, anticlockwise from the right edge: 30 degrees of 90.
    auto rows = DrawFill({engine::FillMethod::Radial90, 0, 1.0f / 3, false}, 8, 8);
    EXPECT_EQ(rows[7], "kWWWWWWW");  // the bottom row: (0, 0) is at 45 degrees, (1, 0) at 18
    EXPECT_EQ(rows[0], "kkkkkkkk");  // the top row lies above 30 degrees everywhere
    EXPECT_EQ(rows[4].substr(7), "W");  // (7, 3): atan(3.5 / 7.5) = 25 degrees
    EXPECT_EQ(rows[3].substr(7), "k");  // (7, 4): atan(4.5 / 7.5) = 31 degrees
    // Half-transparent whole fills: a pixel drawn twice would not be mid grey.
    const Color half{1, 1, 1, 0.5f};
    for (auto method : {engine::FillMethod::Radial360, engine::FillMethod::Radial180, engine::FillMethod::Radial90}) {
        SCOPED_TRACE(static_cast<int>(method));
        EXPECT_EQ(DrawFill(M{method, 3, 1, true}, 8, 8, half), std::vector<std::string>(8, "hhhhhhhh"));
        for (bool clockwise : {true, false})
            for (auto& row : DrawFill(M{method, 1, 0.7f, clockwise}, 8, 8, half))
                EXPECT_EQ(row.find('d'), std::string::npos) << row;
    }
}

TEST(SoftwareRasterizer, GlyphQuadsDrawTheirGlyphUpright) {
    auto mono = engine::FontFamily::LoadDejaVu(engine::FontFamily::kDefaultFolder, "DejaVuSansMono");
    engine::TextSettings s;
    s.font = mono;
    s.fontSize = 20;
    s.box = {0, 0, 24, 24};
    auto layout = engine::TextGenerator().Populate("L", s);
    Texture2D frame(24, 24, TextureFormat::RGBA32);
    SoftwareRasterizer r(frame);
    r.Clear(Color::Black());
    r.DrawQuads(layout.vertices, layout.atlas.get());
    // An L: its stem on the left, its foot along the bottom, nothing at the top right.
    const auto& q = layout.vertices;
    const int left = static_cast<int>(q[0].position.x), right = static_cast<int>(q[1].position.x) - 1;
    const int top = static_cast<int>(q[0].position.y) - 1, bottom = static_cast<int>(q[3].position.y);
    ASSERT_GT(right - left, 4);
    ASSERT_GT(top - bottom, 8);
    auto lit = [&](int x, int y) { return frame.GetPixel(x, y).r > 0.5f; };
    EXPECT_TRUE(lit(left + 1, top - 1));      // the stem's top
    EXPECT_TRUE(lit(right - 1, bottom + 1));  // the foot's end
    EXPECT_FALSE(lit(right - 1, top - 1));    // the empty corner
    int litOutside = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if ((x < left || x > right || y < bottom || y > top) && lit(x, y)) ++litOutside;
    EXPECT_EQ(litOutside, 0);
}

}  // namespace
