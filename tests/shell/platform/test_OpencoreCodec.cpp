/*
 * Checks the AMR voice codec by encoding generated tones, decoding them again and comparing the
 * result with the input. The Encode and Decode helpers copy the codec's shared output buffer into
 * vectors of their own, so a later call cannot change an earlier result. Because the codec is
 * lossy, sound is compared by correlation and loudness rather than sample by sample, while sizes,
 * headers and failures are checked exactly. The last test passes images to and from ffmpeg, so an
 * error made alike in our encoder and decoder would still show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "shell/platform/OpencoreCodec.h"
#include "testkit/TempDir.h"

namespace {

using Samples = std::vector<std::int16_t>;
using Bytes = std::vector<std::uint8_t>;
// Length of the "#!AMR\n" mark that opens an image; the first frame starts right after it.
constexpr std::size_t kMagic = 6;

// A sine at 8000 samples a second. The default amplitude stays well below the 16-bit limit of
// 32767, so the input itself is never clipped.
Samples Tone(std::size_t count, double hz, double amplitude = 8000) {
    Samples s(count);
    for (std::size_t i = 0; i < count; ++i)
        s[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 8000.0));
    return s;
}

// Best normalised correlation of `b` against `a` over a small lag window
// (the codec delays its output by a few milliseconds).
double Correlation(std::span<const std::int16_t> a, std::span<const std::int16_t> b) {
    // The lowest value a correlation can have. It is also the answer when nothing can be compared,
    // as with silence or inputs of 800 samples or fewer.
    double best = -1;
    // 160 samples are one frame, or 20 ms; a delay longer than that would not be found.
    for (std::size_t lag = 0; lag <= 160; ++lag) {
        double ab = 0, aa = 0, bb = 0;
        for (std::size_t i = 800; i + lag < b.size() && i < a.size(); ++i) {  // skip the codec's start-up
            ab += double(a[i]) * b[i + lag];
            aa += double(a[i]) * a[i];
            bb += double(b[i + lag]) * b[i + lag];
        }
        // Dividing by both energies takes loudness out of the result: a decoded tone at half the
        // volume still scores near 1. That is why the round trip test compares Rms as well.
        if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

// Needs at least one sample, since the sum is divided by the count.
double Rms(std::span<const std::int16_t> s) {
    double sum = 0;
    for (auto v : s) sum += double(v) * v;
    return std::sqrt(sum / double(s.size()));
}

Bytes Encode(const Samples& input, int len, int mode) {
    OpencoreCodec::Bytes out;
    int size = -1;
    EXPECT_TRUE(OpencoreCodec::encode(input, len, mode, out, size));
    // EXPECT_TRUE records a failure but does not stop the test, so a null buffer must be handled
    // before it is read.
    if (!out) return {};
    // The buffer may be larger than the image; `size` tells how many of its bytes belong to this
    // call.
    return Bytes(out->begin(), out->begin() + size);
}

Samples Decode(const Bytes& image) {
    OpencoreCodec::Samples out;
    int size = -1;
    EXPECT_TRUE(OpencoreCodec::decode(image, static_cast<int>(image.size()), out, size));
    if (!out) return {};
    return Samples(out->begin(), out->begin() + size);
}

class VoiceModes : public ::testing::TestWithParam<int> {};

TEST_P(VoiceModes, OneSecondToneRoundTripsWithTheModesFrameSize) {
    const int mode = GetParam();
    const Samples tone = Tone(8000, 440);
    const Bytes image = Encode(tone, 8000, mode);

    // A frame is one header byte plus the mode's speech bytes. In mode 7 that makes 32 bytes, so
    // one second, 8000 / 160 = 50 frames, takes 6 + 1600 bytes.
    const std::size_t frameBytes = 1 + static_cast<std::size_t>(OpencoreCodec::sizes[mode]);
    ASSERT_EQ(image.size(), kMagic + 50 * frameBytes);
    EXPECT_EQ(std::string(image.begin(), image.begin() + kMagic), "#!AMR\n");
    for (std::size_t f = 0; f < 50; ++f) {
        std::uint8_t header = image[kMagic + f * frameBytes];
        // The frame type sits in bits 3 to 6 of the header. Mode 7 puts 7 << 3 = 56 there, and
        // shifting back and masking with 15 gives 7 again.
        EXPECT_EQ((header >> 3) & 15, mode) << "frame " << f;
    }

    const Samples decoded = Decode(image);
    ASSERT_EQ(decoded.size(), 8000u);
    EXPECT_GT(Correlation(tone, decoded), 0.9) << "mode " << mode;
    // Correlation ignores volume, so this catches a decoder that is too loud or too quiet; a ratio
    // between 0.7 and 1.3 passes.
    EXPECT_NEAR(Rms(decoded) / Rms(tone), 1.0, 0.3) << "mode " << mode;
    // The check can tell a different signal apart.
    EXPECT_LT(Correlation(Tone(8000, 1250), decoded), 0.5) << "mode " << mode;
}

// Range leaves out its end, so the modes run from 0 to 7.
INSTANTIATE_TEST_SUITE_P(AllModes, VoiceModes, ::testing::Range(0, 8));

// A frame is encoded when its first sample lies below len and all of its 160 samples exist in the
// input. With 400 samples and len 400, frames start at 0 and 160; the one at 320 would need
// samples up to 480 and is dropped.
TEST(OpencoreCodec, EncodesWholeFramesStartingBelowLen) {
    struct Case {
        std::size_t samples;
        int len;
        std::size_t frames;
    } cases[] = {
        {400, 400, 2},  // the last 80 samples are left out
        {320, 170, 2},  // the second frame starts below len and takes samples past it
        {170, 170, 1},  // ... but never samples past the input
        {800, 0, 0},    {800, -5, 0}, {100, 100, 0},
        {160, 1000, 1},  // len beyond the input
    };
    for (const Case& c : cases) {
        const Bytes image = Encode(Tone(c.samples, 300), c.len, 7);
        // With no frames the image is still valid and holds just the 6-byte mark; two frames give
        // 6 + 64 = 70 bytes.
        EXPECT_EQ(image.size(), kMagic + c.frames * 32) << c.samples << " samples, len " << c.len;
    }
}

TEST(OpencoreCodec, RefusesAModeOutsideTheCodecsRange) {
    for (int mode : {-1, 8, 15, 1000}) {
        // The outputs start out filled, so the checks below prove that a refusal clears them
        // rather than leaving them untouched.
        OpencoreCodec::Bytes out = std::make_shared<Bytes>(1);
        int size = 7;
        EXPECT_FALSE(OpencoreCodec::encode(Tone(320, 300), 320, mode, out, size)) << mode;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(size, 0);
    }
}

TEST(OpencoreCodec, DecodeFramingAndCutShortInput) {
    const Bytes image = Encode(Tone(480, 300), 480, 7);  // three 32-byte frames
    ASSERT_EQ(image.size(), kMagic + 96);
    auto cut = [&](std::size_t n) { return Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n)); };
    Bytes noData = cut(kMagic + 32);
    noData.push_back(15 << 3);  // no-data frame: decoding stops there
    // Two good frames follow the no-data header. Were it skipped instead of ending the decoding,
    // the result would be 480 samples, not 160.
    noData.insert(noData.end(), image.begin() + kMagic + 32, image.end());
    Bytes reserved = cut(kMagic + 32);
    // Type 12 is neither a speech mode nor the no-data type; decoding ends there without an error,
    // keeping the first frame.
    reserved.push_back(12 << 3);

    struct Case {
        const char* what;
        Bytes input;
        int len;
        bool ok;
        int samples;
    } cases[] = {
        {"magic only", cut(kMagic), int(kMagic), true, 0},
        {"shorter than the magic", cut(3), 3, true, 0},
        {"whole image", image, int(image.size()), true, 480},
        {"len stops after two frames", image, int(kMagic + 64), true, 320},
        {"a frame starting below len is decoded whole", image, int(kMagic + 33), true, 320},
        {"last frame cut short", cut(image.size() - 1), int(image.size() - 1), false, 0},
        {"len past the end of the input", image, int(image.size() + 10), false, 0},
        {"header byte as the last byte", cut(kMagic + 33), int(kMagic + 33), true, 160},
        {"no-data frame stops decoding", noData, int(noData.size()), true, 160},
        {"reserved frame type stops decoding", reserved, int(reserved.size()), true, 160},
    };
    // Cut input is treated in two ways. A speech frame with some but not all of its data fails the
    // whole call and gives no samples, while a lone header byte at the very end is ignored and the
    // frames before it are kept.
    for (const Case& c : cases) {
        OpencoreCodec::Samples out = std::make_shared<Samples>(1);
        int size = -1;
        EXPECT_EQ(OpencoreCodec::decode(c.input, c.len, out, size), c.ok) << c.what;
        EXPECT_EQ(size, c.samples) << c.what;
        // Success always comes with a buffer, even for zero samples, and failure with none; the
        // buffer put in beforehand must not survive a failure.
        EXPECT_EQ(out != nullptr, c.ok) << c.what;
    }
}

TEST(OpencoreCodec, OutputBuffersAreSharedAndGrowKeepingTheirContent) {
    const Samples first = Tone(320, 300);
    OpencoreCodec::Bytes a, b;
    int sa = 0, sb = 0;
    ASSERT_TRUE(OpencoreCodec::encode(first, 320, 7, a, sa));
    const Bytes firstImage(a->begin(), a->begin() + sa);
    ASSERT_TRUE(OpencoreCodec::encode(first, 320, 0, b, sb));
    // The second call has written over the first image, so a caller that wants to keep a result
    // must copy it before encoding again.
    EXPECT_EQ(a, b) << "the same shared buffer, not a copy";

    // Eight seconds at 12.2 kbit/s do not fit the first 10240 bytes, nor do
    // their 64000 samples fit the first decode buffer.
    const Samples longTone = Tone(64000, 440);
    const Bytes image = Encode(longTone, 64000, 7);
    // 6 + 400 * 32 = 12806 bytes, which is more than the first 10240.
    ASSERT_EQ(image.size(), kMagic + 400 * 32);
    EXPECT_GE(OpencoreCodec::EncodeBufferSize(), image.size());
    // The buffer grows in whole steps of its default size, so 12806 bytes need at least two steps,
    // 20480.
    EXPECT_EQ(OpencoreCodec::EncodeBufferSize() % OpencoreCodec::DEFAULT_ENCODE_OUTPUT_BUFFER_SIZE, 0u);
    const Samples decoded = Decode(image);
    ASSERT_EQ(decoded.size(), 64000u);
    EXPECT_GE(OpencoreCodec::DecodeBufferSize(), 64000u);
    EXPECT_GT(Correlation(longTone, decoded), 0.8);

    // Growth copied the frames already written: the long image starts like a
    // fresh encode of its first 320 samples.
    const Bytes head = Encode(Samples(longTone.begin(), longTone.begin() + 320), 320, 7);
    // This also shows that each encode starts with a fresh codec state; otherwise the same samples
    // would give different bytes after the long run.
    EXPECT_TRUE(std::equal(head.begin(), head.end(), image.begin()));
}

// Keeps a path with spaces together as one argument when the shell reads the command.
std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The shell's "command -v" exits with 0 when it finds the program, so ffmpeg itself is not started
// here.
bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

Bytes ReadBytes(const std::filesystem::path& p) {
    std::string s = testkit::ReadFile(p);
    return Bytes(s.begin(), s.end());
}

// Another program's view of the format: ffmpeg makes the speech, reads our
// AMR image with its own decoder and writes the frames out again with its own
// writer, which we decode.
TEST(OpencoreCodec, InteroperatesWithFfmpeg) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: the cross-check with another AMR reader is skipped";
    testkit::TempDir dir("cellars-amr");
    const auto pcm = dir / "tone.s16", ours = dir / "ours.amr", back = dir / "back.s16", theirs = dir / "theirs.amr";
    // Shared start of the commands: ffmpeg must not wait for keyboard input, prints errors only
    // and overwrites existing files.
    const std::string quiet = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
    ASSERT_EQ(std::system((quiet + "-f lavfi -i 'sine=frequency=500:sample_rate=8000:duration=1' -f s16le -ac 1 " +
                           Quote(pcm)).c_str()), 0);
    const Bytes raw = ReadBytes(pcm);
    Samples speech(raw.size() / 2);
    // The file holds little-endian 16-bit samples, two bytes each, so a plain copy gives the right
    // values on a little-endian machine.
    std::memcpy(speech.data(), raw.data(), speech.size() * 2);
    ASSERT_EQ(speech.size(), 8000u);

    const Bytes image = Encode(speech, 8000, 5);
    std::ofstream(ours, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    ASSERT_EQ(std::system((quiet + "-i " + Quote(ours) + " -f s16le -ac 1 -ar 8000 " + Quote(back)).c_str()), 0);
    const Bytes theirDecodeRaw = ReadBytes(back);
    Samples theirDecode(theirDecodeRaw.size() / 2);
    std::memcpy(theirDecode.data(), theirDecodeRaw.data(), theirDecode.size() * 2);
    EXPECT_EQ(theirDecode.size(), 8000u);
    EXPECT_GT(Correlation(speech, theirDecode), 0.8);

    // "-c:a copy" moves the coded frames over without encoding them again, so what we decode next
    // is our own speech data in a file laid out by ffmpeg.
    ASSERT_EQ(std::system((quiet + "-i " + Quote(ours) + " -c:a copy -f amr " + Quote(theirs)).c_str()), 0);
    const Samples ourDecode = Decode(ReadBytes(theirs));
    EXPECT_EQ(ourDecode.size(), 8000u);
    EXPECT_GT(Correlation(speech, ourDecode), 0.8);
    // Both sides decoded the same frames and differ only in the decoder, so they must agree more
    // closely than either does with the original speech.
    EXPECT_GT(Correlation(theirDecode, ourDecode), 0.9);
}

}  // namespace
