// Sprites: regions of a texture, their nine-slice geometry and sprite sheets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/render/Sprite.h"
#include "engine/render/SpriteGeometry.h"
#include "engine/render/SpriteSheet.h"

namespace {

using engine::Rect;
using engine::Sprite;
using engine::SpriteBorder;
using engine::SpriteGeometry;
using engine::SpriteQuad;

// The sides differ on purpose of scale: x and widths divide by 64, y and heights by 32, so a UV
// worked out with the wrong side fails the cases below. A call makes a new texture, so sprites
// from separate calls do not share one.
std::shared_ptr<engine::Texture2D> Atlas() {
    return std::make_shared<engine::Texture2D>(64, 32, engine::TextureFormat::RGBA32);
}

TEST(Sprite, SizeBoundsAndUvComeFromRectPivotAndPixelsPerUnit) {
    auto s = Sprite::Create(Atlas(), {16, 8, 32, 16}, {0.25f, 1}, 16);
    // 32 x 16 pixels at 16 pixels per unit make 2 x 1 units.
    EXPECT_EQ(s->Size(), (engine::Vector2{2, 1}));
    // The bounds are relative to the pivot, which sits at the origin: the left edge is -0.25 * 2 =
    // -0.5 and the bottom -1 * 1 = -1, because a pivot y of 1 is the top edge.
    EXPECT_EQ(s->Bounds(), (Rect{-0.5f, -1, 2, 1}));
    // Pixels over texture size: 16/64, 8/32, 32/64 and 16/32.
    EXPECT_EQ(s->UvRect(), (Rect{0.25f, 0.25f, 0.5f, 0.5f}));
}

TEST(Sprite, CreateRefusesWhatCannotBeDrawn) {
    struct Case {
        const char* what;
        Rect rect;
        float ppu;
        SpriteBorder border;
        const char* reason;
    };
    // A row breaks one rule and is valid otherwise, so the message can be tied to that rule. The
    // second rect ends at 40 + 32 = 72, past 64; the wide border needs 5 + 4 = 9 of 8 pixels.
    for (auto& c : std::vector<Case>{
             {"empty", {0, 0, 0, 8}, 100, {}, "is empty"},
             {"past the right edge", {40, 0, 32, 8}, 100, {}, "leaves the 64x32 texture"},
             {"below the bottom", {0, -1, 8, 8}, 100, {}, "leaves"},
             {"no pixels per unit", {0, 0, 8, 8}, 0, {}, "not positive"},
             {"border wider than the rect", {0, 0, 8, 8}, 100, {5, 0, 4, 0}, "wider than its 8x8 rect"},
             {"negative border", {0, 0, 8, 8}, 100, {0, -1, 0, 0}, "negative"},
         }) {
        SCOPED_TRACE(c.what);
        try {
            Sprite::Create(Atlas(), c.rect, {0.5f, 0.5f}, c.ppu, c.border);
            // Reached only when nothing was thrown; without it a Create that accepts the bad input
            // would pass the case silently.
            ADD_FAILURE() << "created";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // Outside the table because its rows share a valid atlas. The 1 x 1 rect is not empty, so the
    // null texture is the only fault.
    EXPECT_THROW(Sprite::Create(nullptr, {0, 0, 1, 1}), std::invalid_argument);
}

// The right half of a 64x32 atlas (x 32..64) with an 8-pixel border all round.
std::shared_ptr<Sprite> Panel() { return Sprite::Create(Atlas(), {32, 0, 32, 32}, {0.5f, 0.5f}, 100, {8, 8, 8, 8}); }

TEST(SpriteGeometry, SlicedKeepsTheCornersAndStretchesEdgesAndCentre) {
    // The fixed edges come from the 8-pixel border: 10 + 8 = 18 and 110 - 8 = 102 across, 32/64 =
    // 0.5 and (32 + 8)/64 = 0.625 in u, 8/32 = 0.25 in v.
    auto quads = SpriteGeometry::Sliced(*Panel(), {10, 20, 100, 50});
    // Hand-worked: x edges 10 18 102 110, y edges 20 28 62 70;
    // u edges 0.5 0.625 0.875 1, v edges 0 0.25 0.75 1.
    const std::vector<SpriteQuad> expected{
        {{10, 20, 8, 8}, {0.5f, 0, 0.125f, 0.25f}},   {{18, 20, 84, 8}, {0.625f, 0, 0.25f, 0.25f}},
        {{102, 20, 8, 8}, {0.875f, 0, 0.125f, 0.25f}}, {{10, 28, 8, 34}, {0.5f, 0.25f, 0.125f, 0.5f}},
        {{18, 28, 84, 34}, {0.625f, 0.25f, 0.25f, 0.5f}}, {{102, 28, 8, 34}, {0.875f, 0.25f, 0.125f, 0.5f}},
        {{10, 62, 8, 8}, {0.5f, 0.75f, 0.125f, 0.25f}}, {{18, 62, 84, 8}, {0.625f, 0.75f, 0.25f, 0.25f}},
        {{102, 62, 8, 8}, {0.875f, 0.75f, 0.125f, 0.25f}},
    };
    // The order counts as well as the values: rows from the bottom up, left to right within a row.
    // Exact comparison of floats works because positions are whole numbers and UVs multiples of
    // 1/8.
    EXPECT_EQ(quads, expected);

    // Without the centre: the eight others, in the same order.
    auto hollow = SpriteGeometry::Sliced(*Panel(), {10, 20, 100, 50}, 1, false);
    // Stops the test here on a wrong count, since the next lines index into the result.
    ASSERT_EQ(hollow.size(), 8u);
    EXPECT_EQ(hollow[3], expected[3]);
    // With the centre gone, the right edge moves from index 5 to 4, directly after the left edge.
    EXPECT_EQ(hollow[4], expected[5]);

    // Two target units per texture pixel double the fixed edges.
    auto doubled = SpriteGeometry::Sliced(*Panel(), {0, 0, 100, 50}, 2);
    EXPECT_EQ(doubled[0].position, (Rect{0, 0, 16, 16}));
    // Index 4 is the centre: 100 - 2 * 16 = 68 wide and 50 - 2 * 16 = 18 high, starting where the
    // doubled border ends.
    EXPECT_EQ(doubled[4].position, (Rect{16, 16, 68, 18}));
}

TEST(SpriteGeometry, BordersThatDoNotFitShrinkInProportion) {
    // 10 wide for 16 of border: each side 5, no middle column; 40 high keeps its rows.
    auto quads = SpriteGeometry::Sliced(*Panel(), {0, 0, 10, 40});
    // Two columns by three rows: a middle column of zero width yields no quads. The borders shrink
    // by 10/16, so 8 becomes 5, and this happens per axis, as 40 leaves 40 - 16 = 24 for the
    // middle row.
    ASSERT_EQ(quads.size(), 6u);
    EXPECT_EQ(quads[0].position, (Rect{0, 0, 5, 8}));
    EXPECT_EQ(quads[1].position, (Rect{5, 0, 5, 8}));
    EXPECT_EQ(quads[1].uv, (Rect{0.875f, 0, 0.125f, 0.25f}));  // the whole right edge, squeezed
    // With two quads to a row, index 2 opens the middle row.
    EXPECT_EQ(quads[2].position, (Rect{0, 8, 5, 24}));
}

TEST(SpriteGeometry, WithoutABorderSlicedIsTheSimpleQuad) {
    auto plain = Sprite::Create(Atlas(), {0, 0, 32, 16});
    const Rect target{1, 2, 30, 40};
    // A zero border leaves only the centre, so the result must be one quad and not nine with eight
    // of them empty.
    EXPECT_EQ(SpriteGeometry::Sliced(*plain, target), SpriteGeometry::Simple(*plain, target));
    // The target is used as given, without any shift by the pivot; the UVs are 32/64 and 16/32.
    EXPECT_EQ(SpriteGeometry::Simple(*plain, target), (std::vector<SpriteQuad>{{target, {0, 0, 0.5f, 0.5f}}}));
}

TEST(SpriteGeometry, TiledRepeatsFromTheBottomLeftAndCropsTheLastTiles) {
    // The right half of the atlas, 32 x 32, over 80 x 40: columns 32 32 16, rows 32 8.
    auto plain = Sprite::Create(Atlas(), {32, 0, 32, 32});
    // A cropped tile keeps its scale by cutting its UVs in the same ratio: 16 of 32 pixels take
    // half of the 0.5 u span, 0.25, and 8 of 32 take a quarter of the v span, 0.25. Scaling the
    // whole tile into the gap would keep the full UVs.
    auto quads = SpriteGeometry::Tiled(*plain, {0, 0, 80, 40});
    const std::vector<SpriteQuad> expected{
        {{0, 0, 32, 32}, {0.5f, 0, 0.5f, 1}},     {{32, 0, 32, 32}, {0.5f, 0, 0.5f, 1}},
        {{64, 0, 16, 32}, {0.5f, 0, 0.25f, 1}},   {{0, 32, 32, 8}, {0.5f, 0, 0.5f, 0.25f}},
        {{32, 32, 32, 8}, {0.5f, 0, 0.5f, 0.25f}}, {{64, 32, 16, 8}, {0.5f, 0, 0.25f, 0.25f}},
    };
    EXPECT_EQ(quads, expected);
    // 64/32 is exactly 2 on both axes, so there are 2 x 2 tiles and no third column or row of zero
    // size.
    EXPECT_EQ(SpriteGeometry::Tiled(*plain, {0, 0, 64, 64}).size(), 4u);  // whole tiles leave no sliver
}

TEST(SpriteGeometry, TiledWithABorderRepeatsEdgesAlongAndTheCentreBothWays) {
    // Panel: 16 x 16 inside its 8-pixel border. Over 72 x 40 the centre is 56 x 24:
    // columns 16 16 16 8, rows 16 8.
    auto quads = SpriteGeometry::Tiled(*Panel(), {0, 0, 72, 40});
    // Corners 4, bottom and top edges 4 each, left and right edges 2 each, centre 8.
    ASSERT_EQ(quads.size(), 24u);
    EXPECT_EQ(quads[0], (SpriteQuad{{0, 0, 8, 8}, {0.5f, 0, 0.125f, 0.25f}}));
    // The bottom edge starts at x 8 with whole tiles at 8, 24 and 40; 56 to 64 leaves half a tile,
    // so u spans 8/64 = 0.125 instead of 0.25.
    EXPECT_EQ(quads[4], (SpriteQuad{{56, 0, 8, 8}, {0.625f, 0, 0.125f, 0.25f}}));  // the bottom edge's cropped tile
    EXPECT_EQ(quads[5].position, (Rect{64, 0, 8, 8}));                             // the bottom-right corner
    // Bottom row 0-5, middle row: left edge 6-7, centre 8-15, right edge 16-17; top row 18-23.
    EXPECT_EQ(quads[7], (SpriteQuad{{0, 24, 8, 8}, {0.5f, 0.25f, 0.125f, 0.25f}}));  // the left edge's cropped tile
    EXPECT_EQ(quads[8], (SpriteQuad{{8, 8, 16, 16}, {0.625f, 0.25f, 0.25f, 0.5f}}));  // the first centre tile
    // Second row, fourth column: 8 + 4 + 3 = 15. It is cropped both ways, to 8/64 in u and 8/32 in
    // v.
    EXPECT_EQ(quads[15], (SpriteQuad{{56, 24, 8, 8}, {0.625f, 0.25f, 0.125f, 0.25f}}));  // the last one
    EXPECT_EQ(quads[18].position, (Rect{0, 32, 8, 8}));
    float area = 0;
    for (auto& q : quads) area += q.position.width * q.position.height;
    // The quads must add up to the whole target, 2880, so a gap or an overlap in the quads not
    // checked one by one shows up in the sum.
    EXPECT_FLOAT_EQ(area, 72 * 40);
    // Dropping the centre takes away its 4 x 2 tiles: 24 - 8 = 16.
    EXPECT_EQ(SpriteGeometry::Tiled(*Panel(), {0, 0, 72, 40}, 1, false).size(), 16u);
}

TEST(SpriteGeometry, TinyTilesOverAHugeTargetAreCapped) {
    auto dot = Sprite::Create(Atlas(), {0, 0, 1, 1});
    // One unit per tile would need 1000 * 1000 = 1,000,000 quads.
    auto quads = SpriteGeometry::Tiled(*dot, {0, 0, 1000, 1000});
    EXPECT_LE(static_cast<long>(quads.size()), SpriteGeometry::kMaxTiles);
    // The cap must not be met by leaving tiles out: the quads that remain still have to cover the
    // full target.
    float area = 0;
    for (auto& q : quads) area += q.position.width * q.position.height;
    EXPECT_FLOAT_EQ(area, 1000 * 1000);
}

TEST(SpriteSheet, NamesSpritesInsideTheTextureCountingRowsFromTheTop) {
    auto sheet = engine::SpriteSheet::Parse(R"({"texture": "Atlas.png", "pixelsPerUnit": 32, "sprites": [
        {"name": "button", "rect": [0, 0, 16, 8], "border": [2, 3, 4, 1]},
        {"name": "star", "rect": [16, 8, 16, 24], "pivot": [0, 1]}]})",
                                            Atlas());
    EXPECT_EQ(sheet.TextureFile(), "Atlas.png");
    ASSERT_EQ(sheet.Sprites().size(), 2u);
    auto button = sheet.Find("button");
    ASSERT_NE(button, nullptr);
    // The file counts y from the top and the sprite from the bottom, so y becomes 32 - 0 - 8 = 24.
    // For the star below it is 32 - 8 - 24 = 0.
    EXPECT_EQ(button->GetRect(), (Rect{0, 24, 16, 8}));  // the top-left corner of the image
    EXPECT_EQ(button->Border(), (SpriteBorder{2, 3, 4, 1}));
    EXPECT_EQ(button->PixelsPerUnit(), 32);
    // The button gives no pivot, so it gets the centre.
    EXPECT_EQ(button->Pivot(), (engine::Vector2{0.5f, 0.5f}));
    auto star = sheet.Find("star");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->GetRect(), (Rect{16, 0, 16, 24}));
    EXPECT_EQ(star->Pivot(), (engine::Vector2{0, 1}));
    EXPECT_EQ(star->GetTexture(), button->GetTexture());
    // Lookup is case-sensitive, and an unknown name gives null rather than an exception.
    EXPECT_EQ(sheet.Find("Button"), nullptr);
}

TEST(SpriteSheet, FaultsNameTheirPlace) {
    struct Case {
        const char* what;
        const char* text;
        const char* reason;
    };
    // Reasons start with the path to the fault, where $ is the root. Unknown keys are refused, so
    // a misspelt border is not silently dropped, and a repeated name is blamed on its second use.
    // The rect that is too large is quoted as written in the file, with y from the top: 60 + 8 =
    // 68 passes 64 and 30 + 8 = 38 passes 32.
    for (auto& c : std::vector<Case>{
             {"not JSON", "{", "$: not valid JSON"},
             {"no texture", R"({"sprites": []})", "$.texture: expected"},
             {"texture in another folder", R"({"texture": "../x.png", "sprites": []})", "$.texture: \"../x.png\""},
             {"typo", R"({"texture": "a.png", "sprites": [{"name": "a", "rect": [0,0,1,1], "boder": [1,1,1,1]}]})",
              "$.sprites[0].boder: unknown key"},
             {"twice", R"({"texture": "a.png", "sprites": [{"name": "a", "rect": [0,0,1,1]}, {"name": "a", "rect": [0,0,1,1]}]})",
              "$.sprites[1].name: \"a\" is named twice"},
             {"past the texture", R"({"texture": "a.png", "sprites": [{"name": "a", "rect": [60, 30, 8, 8]}]})",
              "$.sprites[0]: [60, 30, 8, 8] reaches past the 64x32 texture"},
             {"short rect", R"({"texture": "a.png", "sprites": [{"name": "a", "rect": [0, 0, 8]}]})",
              "$.sprites[0].rect: expected an array of 4 numbers"},
             {"border too wide", R"({"texture": "a.png", "sprites": [{"name": "a", "rect": [0,0,8,8], "border": [5,0,5,0]}]})",
              "$.sprites[0]: sprite border"},
             {"bad ppu", R"({"texture": "a.png", "pixelsPerUnit": 0, "sprites": []})", "$.pixelsPerUnit"},
         }) {
        SCOPED_TRACE(c.what);
        try {
            engine::SpriteSheet::Parse(c.text, Atlas());
            ADD_FAILURE() << "parsed";
        } catch (const std::invalid_argument& e) {
            // Looks for a fragment, so the wording around it may change; the full message is
            // printed on failure.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
