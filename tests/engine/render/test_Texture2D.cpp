// Readable textures: pixel access, pending changes, sampling, PNG files.
#include <gtest/gtest.h>
#include <png.h>

#include <stdexcept>

#include "engine/render/PngCodec.h"
#include "engine/render/Texture2D.h"

namespace {

using engine::Color;
using engine::PngCodec;
using engine::Texture2D;
using engine::TextureFormat;

// Channels survive as bytes: compare at byte precision.
void ExpectColor(Color got, Color want) {
    // Rounding to the nearest byte is off by at most 0.5/255, as with 0.5, which lands on 127.5.
    // The extra 0.1 absorbs float error, while a value one whole byte out still fails.
    EXPECT_NEAR(got.r, want.r, 0.6 / 255) << "r";
    EXPECT_NEAR(got.g, want.g, 0.6 / 255) << "g";
    EXPECT_NEAR(got.b, want.b, 0.6 / 255) << "b";
    EXPECT_NEAR(got.a, want.a, 0.6 / 255) << "a";
}

// Every pixel distinct, so a flipped, shifted or swapped image shows.
std::unique_ptr<Texture2D> Gradient(int w, int h, TextureFormat f) {
    // In bytes, red is 40x, green 50y, blue x + y and alpha 200 - 10x - 7y. At 5 x 3 alpha alone
    // differs for every pixel, from 200 down to 146, so an Alpha8 image can also reveal a flip or
    // a shift.
    auto t = std::make_unique<Texture2D>(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel(x, y, {x / 255.0f * 40, y / 255.0f * 50, (x + y) / 255.0f, (200 - 10 * x - 7 * y) / 255.0f});
    // Leaves nothing pending, so callers start with raw and applied data that agree.
    t->Apply();
    return t;
}

TEST(Texture2D, SetPixelIsReadableAtOnceAndVisibleToRenderersOnlyAfterApply) {
    Texture2D t(4, 2, TextureFormat::RGBA32);
    t.SetPixel(1, 0, {1, 0, 0, 1});
    t.SetPixel(3, 1, {0, 0.5f, 1, 0.25f});
    EXPECT_TRUE(t.HasPendingChanges());
    ExpectColor(t.GetPixel(1, 0), {1, 0, 0, 1});
    // The applied copy still holds the initial value, which is clear for RGBA32.
    ExpectColor(t.GetAppliedPixel(1, 0), Color::Clear());
    // The centre of texel (1, 0) is at ((1 + 0.5)/4, (0 + 0.5)/2). Sampling reads the applied
    // copy, not the pending pixels.
    ExpectColor(t.Sample({1.5f / 4, 0.5f / 2}), Color::Clear());
    // Taken before Apply so that the checks count steps and do not depend on the starting number.
    const auto version = t.AppliedVersion();

    t.Apply();
    EXPECT_FALSE(t.HasPendingChanges());
    // Two pixels were set, yet the version rises by one: it counts applied batches, not writes.
    EXPECT_EQ(t.AppliedVersion(), version + 1);
    ExpectColor(t.GetAppliedPixel(1, 0), {1, 0, 0, 1});
    ExpectColor(t.GetAppliedPixel(3, 1), {0, 0.5f, 1, 0.25f});
    t.Apply();  // nothing pending: caches need not refresh
    EXPECT_EQ(t.AppliedVersion(), version + 1);
}

TEST(Texture2D, EachFormatKeepsItsChannels) {
    const Color in{0.2f, 0.4f, 0.6f, 0.8f};
    struct Case { TextureFormat format; Color back; };
    // A channel the format does not store reads as 1: RGB24 is opaque and Alpha8 is white. The
    // input values fall on whole bytes, 51, 102, 153 and 204.
    for (auto c : {Case{TextureFormat::RGBA32, in}, Case{TextureFormat::RGB24, {0.2f, 0.4f, 0.6f, 1}},
                   Case{TextureFormat::Alpha8, {1, 1, 1, 0.8f}}}) {
        SCOPED_TRACE(std::string(engine::TextureFormatName(c.format)));
        Texture2D t(2, 2, c.format);
        t.SetPixel(1, 1, in);
        ExpectColor(t.GetPixel(1, 1), c.back);
        // Four pixels with no padding between rows: RGB24 takes 12 bytes, where rows aligned to 4
        // bytes would take 16.
        EXPECT_EQ(t.RawData().size(), 4u * static_cast<std::size_t>(engine::BytesPerPixel(c.format)));
    }
}

TEST(Texture2D, BlocksGoRowByRowFromTheBottomAndMustFit) {
    Texture2D t(3, 3, TextureFormat::RGB24);
    const std::vector<Color> block{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    // Index 0 goes to (1, 1), 1 to (2, 1), 2 to (1, 2) and 3 to (2, 2).
    t.SetPixels(1, 1, 2, 2, block);
    ExpectColor(t.GetPixel(1, 1), block[0]);
    ExpectColor(t.GetPixel(2, 1), block[1]);
    ExpectColor(t.GetPixel(1, 2), block[2]);
    // Outside the block nothing was written. A new RGB24 pixel is opaque black, not clear, as it
    // has no alpha to hold zero.
    ExpectColor(t.GetPixel(0, 0), Color::Black());
    auto back = t.GetPixels(1, 1, 2, 2);
    ASSERT_EQ(back.size(), 4u);
    ExpectColor(back[3], block[3]);

    // The corner (2, 2) is inside, but 2 + 2 = 4 passes the side of 3; the whole block must fit.
    EXPECT_THROW(t.SetPixels(2, 2, 2, 2, block), std::out_of_range);
    EXPECT_THROW(t.GetPixels(-1, 0, 1, 1), std::out_of_range);
    // The 1 x 1 area fits, but four colours come with it; a wrong count is a different exception
    // type from a wrong place.
    EXPECT_THROW(t.SetPixels(0, 0, 1, 1, block), std::invalid_argument);
    // Single pixels outside are ignored, never written past the buffer.
    t.SetPixel(3, 0, Color::White());
    t.SetPixel(0, -1, Color::White());
    // Reading outside gives clear even in RGB24, where a pixel inside would be opaque.
    ExpectColor(t.GetPixel(3, 0), Color::Clear());
    EXPECT_THROW(Texture2D(0, 4, TextureFormat::RGBA32), std::invalid_argument);
    EXPECT_THROW(Texture2D(Texture2D::kMaxSize + 1, 1, TextureFormat::Alpha8), std::invalid_argument);
    // 2 x 2 pixels of 3 bytes need 12, so 11 is one short; the data must match the size.
    EXPECT_THROW(Texture2D(2, 2, TextureFormat::RGB24, std::vector<std::uint8_t>(11)), std::invalid_argument);
}

TEST(Texture2D, SamplingHonoursWrapAndFilterModes) {
    // A 2x1 texture: black on the left, white on the right.
    Texture2D t(2, 1, TextureFormat::RGB24);
    // The left pixel is left at its initial black.
    t.SetPixel(1, 0, Color::White());
    // Needed before sampling, which would otherwise still see two black texels.
    t.Apply();
    struct Case {
        engine::FilterMode filter;
        engine::TextureWrapMode wrap;
        float u;
        float grey;
    };
    using F = engine::FilterMode;
    using W = engine::TextureWrapMode;
    // Texel centres lie at u 0.25 and 0.75. Point takes the texel that holds u: 0.3 * 2 = 0.6 is
    // texel 0. Bilinear measures from the centres: 0.375 * 2 - 0.5 = 0.25, a quarter of the way to
    // white. At u 0 the position is -0.5, halfway between texel 0 and its left neighbour, which is
    // texel 0 again when clamped and texel 1 when repeated.
    for (auto c : {
             Case{F::Point, W::Clamp, 0.3f, 0},        Case{F::Point, W::Clamp, 0.7f, 1},
             Case{F::Point, W::Repeat, 1.3f, 0},       Case{F::Point, W::Clamp, 1.3f, 1},
             Case{F::Point, W::Mirror, 1.3f, 1},       // mirrored: 1.3 reads as 0.7
             Case{F::Bilinear, W::Clamp, 0.5f, 0.5f},  // halfway between the two texel centres
             Case{F::Bilinear, W::Clamp, 0.375f, 0.25f},
             Case{F::Bilinear, W::Clamp, 0.0f, 0},     // clamped: the edge texel alone
             Case{F::Bilinear, W::Repeat, 0.0f, 0.5f}, // repeated: blends with the far edge
         }) {
        SCOPED_TRACE(::testing::Message() << "u " << c.u << " filter " << int(c.filter) << " wrap " << int(c.wrap));
        // The modes are read when sampling, so changing them between cases needs no Apply.
        t.filterMode = c.filter;
        t.wrapMode = c.wrap;
        EXPECT_NEAR(t.Sample({c.u, 0.5f}).r, c.grey, 1e-5);
    }
    // Coordinates a bad vertex can carry read as clear or wrap, never crash.
    EXPECT_EQ(t.Sample({std::nanf(""), 0.5f}), Color::Clear());
    // Set here so that the next check does not depend on which case ran last.
    t.wrapMode = engine::TextureWrapMode::Repeat;
    // 1e30 does not fit an int, and converting it directly is undefined in C++, so the coordinate
    // has to be wrapped first. Any texel will do as the result; a NaN alpha would fail.
    EXPECT_GE(t.Sample({1e30f, -1e30f}).a, 0.0f);
}

TEST(Texture2D, DestroyedTextureReadsClearAndIgnoresWrites) {
    Texture2D t(2, 2, TextureFormat::RGBA32);
    t.SetPixel(0, 0, Color::White());
    // Puts white in the applied copy too, so the clear reads below can only come from Destroy.
    t.Apply();
    t.Destroy();
    EXPECT_TRUE(t.IsDestroyed());
    // The size outlives the pixels.
    EXPECT_EQ(t.Width(), 2);
    t.SetPixel(0, 0, Color::White());
    t.Apply();
    ExpectColor(t.GetPixel(0, 0), Color::Clear());
    ExpectColor(t.Sample({0.25f, 0.25f}), Color::Clear());
}

TEST(PngCodec, EachFormatRoundTripsPixelForPixel) {
    for (auto format : {TextureFormat::RGBA32, TextureFormat::RGB24, TextureFormat::Alpha8}) {
        SCOPED_TRACE(std::string(engine::TextureFormatName(format)));
        // At width 5, RGB24 rows are 15 bytes and Alpha8 rows 5, neither a multiple of 4, so a row
        // stride padded by mistake would shift the image.
        const auto original = Gradient(5, 3, format);
        const auto png = PngCodec::Encode(*original);
        const auto header = PngCodec::ReadHeader(png);
        EXPECT_EQ(header.width, 5);
        EXPECT_EQ(header.height, 3);
        // Alpha8 comes back as itself when asked for; unasked it is a white image with alpha.
        auto back = PngCodec::Decode(png, format == TextureFormat::Alpha8 ? std::optional(format) : std::nullopt);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Format(), format);
        ASSERT_EQ(back->Width(), 5);
        ASSERT_EQ(back->Height(), 3);
        // A decoded texture arrives already applied and can be sampled without a call to Apply.
        EXPECT_FALSE(back->HasPendingChanges());
        // Passing both ends of both ranges makes a difference in length fail as well, instead of
        // reading past the shorter one.
        EXPECT_TRUE(std::equal(back->AppliedData().begin(), back->AppliedData().end(), original->RawData().begin(),
                               original->RawData().end()));
    }
    auto white = PngCodec::Decode(PngCodec::Encode(*Gradient(2, 2, TextureFormat::Alpha8)));
    EXPECT_EQ(white->Format(), TextureFormat::RGBA32);
    // At (1, 1) alpha is 200 - 10 - 7 = 183.
    ExpectColor(white->GetPixel(1, 1), {1, 1, 1, (200 - 10 - 7) / 255.0f});
}

TEST(PngCodec, BottomRowOfTheTextureIsTheLastRowOfTheFile) {
    Texture2D t(1, 2, TextureFormat::RGB24);
    t.SetPixel(0, 0, {1, 0, 0, 1});  // bottom: red
    t.SetPixel(0, 1, {0, 0, 1, 1});  // top: blue
    // The texture was not applied, so Encode has to take the pending pixels.
    const auto png = PngCodec::Encode(t);
    // Read the file with libpng alone: its first row is the top one.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The version must be set in the zeroed struct before this call, which reads the header and
    // fills in the size.
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    image.format = PNG_FORMAT_RGB;
    // The buffer size depends on the format chosen just above as well as on the size from the
    // header: 1 x 2 x 3 = 6 bytes. The stride of 0 below means tightly packed rows.
    std::vector<std::uint8_t> rows(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr));
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0}));
    auto back = PngCodec::Decode(png);
    ExpectColor(back->GetPixel(0, 1), {0, 0, 1, 1});
    ExpectColor(back->GetPixel(0, 0), {1, 0, 0, 1});

    // Dropping alpha to RGB24 keeps the colour of opaque pixels.
    auto rgba = Gradient(2, 2, TextureFormat::RGBA32);
    // Alpha 1 matters here: the gradient's own pixels are translucent, and only an opaque one is
    // promised to keep its colour.
    rgba->SetPixel(0, 0, {0.5f, 0.25f, 1, 1});
    auto rgb = PngCodec::Decode(PngCodec::Encode(*rgba), TextureFormat::RGB24);
    ExpectColor(rgb->GetPixel(0, 0), {0.5f, 0.25f, 1, 1});
}

TEST(PngCodec, DamagedFilesAreRefusedWithTheReason) {
    const auto good = PngCodec::Encode(*Gradient(16, 16, TextureFormat::RGBA32));
    auto truncated = good;
    // The file ends with a 12-byte end chunk after a 4-byte checksum, so cutting 30 bytes also
    // removes 14 bytes of compressed data.
    truncated.resize(good.size() - 30);  // inside the image data
    auto corrupt = good;
    corrupt[good.size() / 2] ^= 0x5a;  // a data byte: the chunk checksum no longer matches
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // Twenty bytes hold the signature (8), the chunk length and type (4 + 4) and the width (4),
    // but stop before the height.
    const std::vector<Case> cases{
        {"garbage", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "not a PNG file"},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 20), "truncated PNG header"},
        {"truncated", truncated, "damaged PNG data"},
        {"corrupt", corrupt, "damaged PNG data"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            PngCodec::Decode(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // A size in the header past the bound is refused before anything is allocated.
    auto huge = good;
    // Offset 16 is the top byte of the big-endian width, after 8 bytes of signature and 8 of chunk
    // length and type. The width goes from 16 to 0x7f000010, about 2.1 billion, still positive as
    // a signed 32-bit number.
    huge[16] = 0x7f;
    EXPECT_THROW(PngCodec::Decode(huge), std::invalid_argument);
}

}  // namespace
