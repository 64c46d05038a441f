/*
 * Writes bundles with BundleWriter and reads them back from memory, from disk and from a package
 * store, checking names, payloads and the errors logged on the way. Two stages can fail and are
 * tested apart. Damage to the file itself makes loading the bundle return null, while a payload
 * that does not decode lets the bundle load and fails only when that asset is asked for. Each
 * failure is caught in a fresh log capture, so that its error can be counted alone. The manifest,
 * which lists dependencies between bundles, is tested on its own through JSON.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AssetFixtures.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleCreateRequest.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AudioClipAsset.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/DataAsset.h"
#include "engine/assets/FontAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/audio/AudioClip.h"
#include "engine/assets/Texture.h"
#include "engine/io/Environment.h"
#include "engine/io/MemoryPackageStore.h"
#include "engine/text/TextGenerator.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace {

using engine::AssetBundle;
using engine::AssetType;

// Holds one asset of four kinds and one dependency. The order of the calls matters, as
// GetAllAssetNames returns the names in the order they were added. The WAV has four samples on two
// channels, which makes two sample frames.
std::vector<std::uint8_t> SampleBundle() {
    engine::BundleWriter w;
    w.AddAsset("res/ui/readme.txt", AssetType::Text, std::string_view("hello"));
    w.AddAsset("res/ui/colors.asset", AssetType::Data, std::string_view(R"({"red":[1,0,0]})"));
    w.AddAsset("res/ui/icon.png", AssetType::Texture, assettest::Png(64, 32));
    w.AddAsset("res/ui/click.wav", AssetType::AudioClip, assettest::Wav(2, 8000, {1, -1, 300, -300}));
    w.AddDependency("shared/fonts.unity3d");
    return w.Serialize();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read right after the call. Opening it also empties an existing file, which lets the damage cases
// share one path; binary mode keeps the bytes unchanged.
void WriteBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST(BundleFormat, RoundTripKeepsNamesKindsPayloadsAndDependencies) {
    testkit::LogCapture log;
    auto bundle = AssetBundle::LoadFromMemory(SampleBundle(), "sample");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetAllAssetNames(),
              (std::vector<std::string>{"res/ui/readme.txt", "res/ui/colors.asset", "res/ui/icon.png", "res/ui/click.wav"}));
    EXPECT_EQ(bundle->GetDependencies(), std::vector<std::string>{"shared/fonts.unity3d"});

    // Names match without regard to case, and the folder may be left out. The lookups below also
    // drop the extension ("colors", "click") or give the full path.
    auto text = bundle->LoadAsset<engine::TextAsset>("README.TXT");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "hello");
    EXPECT_EQ(text->BundleName(), "sample");
    auto data = bundle->LoadAsset<engine::DataAsset>("colors");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Value()["red"][0], 1);
    auto tex = bundle->LoadAsset<engine::Texture>("res/ui/icon.png");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->Width(), 64);
    EXPECT_EQ(tex->Height(), 32);
    auto clip = bundle->LoadAsset<engine::AudioClipAsset>("click");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->SampleFrames(), 2u);
    EXPECT_EQ(clip->Samples(), (std::vector<std::int16_t>{1, -1, 300, -300}));
    auto playable = clip->MakeClip();
    ASSERT_NE(playable, nullptr);
    EXPECT_EQ(playable->Samples(), 2);
    EXPECT_EQ(playable->Frequency(), 8000);
    // Data is interleaved, so index 2 is the first channel of the second frame: sample 300, scaled
    // by 32768 to about 0.00916.
    EXPECT_FLOAT_EQ(playable->Data()[2], 300.0f / 32768.0f);

    // Same entry, same object; a kind that does not match finds nothing.
    EXPECT_EQ(bundle->LoadAsset("readme", AssetType::Any), text);
    EXPECT_EQ(bundle->LoadAsset("readme", AssetType::Texture), nullptr);
    EXPECT_EQ(bundle->LoadAsset("missing"), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

TEST(BundleFormat, DamagedFilesAreRefusedWithOneLineNamingFileAndReason) {
    const auto good = SampleBundle();
    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>()> make;
        const char* reason;
    };
    // Changes one bit in a copy of the sound bundle. The length stays the same, so the size checks
    // still pass and only the magic or a checksum can catch it.
    auto flip = [&](std::size_t at) {
        auto b = good;
        b[at] ^= 0x40;
        return b;
    };
    // The table starts right after the header, so this offset plus 3 damages the table, while
    // offset 30 is still inside the header.
    const std::size_t header = engine::BundleFile::kHeaderSize;
    // The reasons also fix which check speaks when several would fail: 20 bytes are "truncated"
    // rather than a bad checksum, and 100 letters 'x' are "bad magic" rather than a wrong size.
    // Reordering the reader's checks can therefore break these cases.
    const std::vector<Case> cases{
        {"empty", [] { return std::vector<std::uint8_t>{}; }, "truncated"},
        {"cut in the header", [&] { return std::vector<std::uint8_t>(good.begin(), good.begin() + 20); }, "truncated"},
        {"cut in the data", [&] { return std::vector<std::uint8_t>(good.begin(), good.end() - 3); }, "truncated"},
        {"bad magic", [&] { return flip(0); }, "bad magic"},
        {"damaged header", [&] { return flip(30); }, "header checksum"},
        {"damaged table", [&] { return flip(header + 3); }, "table checksum"},
        {"damaged data", [&] { return flip(good.size() - 2); }, "data checksum"},
        {"trailing bytes", [&] { auto b = good; b.push_back(0); return b; }, "unexpected bytes"},
        {"not a bundle", [] { return std::vector<std::uint8_t>(100, 'x'); }, "bad magic"},
    };
    testkit::TempDir dir;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = dir / "broken.unity3d";
        WriteBytes(path, c.make());
        testkit::LogCapture log;
        EXPECT_EQ(AssetBundle::LoadFromFile(path.string()), nullptr);
        auto errors = log.Entries();
        // Counts entries of every type, so even an extra warning or plain message beside the error
        // fails the case.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].type, engine::LogType::Error);
        EXPECT_NE(errors[0].message.find(path.string()), std::string::npos) << errors[0].message;
        EXPECT_NE(errors[0].message.find(c.reason), std::string::npos) << errors[0].message;
    }
}

TEST(BundleFormat, FontsLoadFromBundlesAndLayTextOut) {
    const std::string file = std::string(engine::FontFamily::kDefaultFolder) + "/DejaVuSansMono.ttf";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    engine::BundleWriter w;
    w.AddAsset("ui/fonts/mono.ttf", AssetType::Font, bytes);
    auto bundle = AssetBundle::LoadFromMemory(w.Serialize(), "fonts");
    ASSERT_NE(bundle, nullptr);
    auto font = bundle->LoadAsset<engine::FontAsset>("ui/fonts/mono.ttf");
    ASSERT_TRUE(font && font->GetFont());
    engine::TextSettings s;
    s.font = std::make_shared<engine::FontFamily>(font->GetFont());
    s.fontSize = 20;
    // The box is wide enough to keep both letters on one line, so the second cursor's x is just
    // the first letter's advance: about 0.6 of the size 20, which gives 12.
    s.box = {0, 0, 1000, 100};
    auto layout = engine::TextGenerator().Populate("MM", s);
    ASSERT_EQ(layout.characters.size(), 2u);
    EXPECT_EQ(layout.characters[1].cursor.x, 12);  // the monospaced face's advance, not the built-in font's
}

TEST(BundleFormat, MissingFilesAndPackagePathsResolve) {
    testkit::LogCapture log;
    EXPECT_EQ(AssetBundle::LoadFromFile("/nonexistent/x.unity3d"), nullptr);
    EXPECT_TRUE(log.Contains("/nonexistent/x.unity3d"));
    EXPECT_TRUE(log.Contains("file not found"));

    engine::MemoryPackageStore store;
    store.Add("data/ui/a.unity3d", SampleBundle());
    auto bundle = AssetBundle::LoadFromStore(store, "data/ui/a.unity3d");
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->Contains("icon"));

    // "<application data path>!assets/<relative>" reads through the current package store.
    auto packaged = std::make_unique<engine::MemoryPackageStore>();
    // The store is filled before it is moved into the environment, because packaged is null after
    // the move.
    packaged->Add("data/ui/b.unity3d", SampleBundle());
    engine::Environment env(engine::Paths("/pkg", "/data", "/app"), std::move(packaged));
    // Makes env the current environment until the end of the test. It is declared after env, so it
    // is destroyed first and never outlives what it points to.
    engine::Environment::Scope scope(env);
    // "/app" is the application data path given to Paths above. The part after "!assets/" is the
    // key in the store, while the bundle's name keeps the whole path, as the next check shows.
    auto inPackage = AssetBundle::LoadFromFileAsync("/app!assets/data/ui/b.unity3d")->GetAssetBundle();
    ASSERT_NE(inPackage, nullptr);
    EXPECT_EQ(inPackage->Name(), "/app!assets/data/ui/b.unity3d");
    EXPECT_EQ(AssetBundle::LoadFromFile("/app!assets/data/ui/missing.unity3d"), nullptr);
    EXPECT_TRUE(log.Contains("/app!assets/data/ui/missing.unity3d not loaded: file not found"));
}

TEST(BundleFormat, WriterRefusesDuplicateAndEmptyNames) {
    engine::BundleWriter w;
    w.AddAsset("A.txt", AssetType::Text, std::string_view("1"));
    // The names differ only in case, and since lookups ignore case the second could not be told
    // from the first.
    EXPECT_THROW(w.AddAsset("a.TXT", AssetType::Text, std::string_view("2")), std::invalid_argument);
    EXPECT_THROW(w.AddAsset("", AssetType::Text, std::string_view("2")), std::invalid_argument);
    // The name is new and not empty, so the kind is what is refused: Any serves as a filter when
    // looking assets up, not as the kind of a stored one.
    EXPECT_THROW(w.AddAsset("b", AssetType::Any, std::string_view("2")), std::invalid_argument);
}

TEST(BundleFormat, PayloadsThatDoNotDecodeLogBundleAssetAndReason) {
    engine::BundleWriter w;
    // The writer does not look inside payloads, so these four are accepted here, and the bundle
    // itself loads without trouble.
    w.AddAsset("bad.png", AssetType::Texture, std::string_view("GIF89a"));
    w.AddAsset("bad.asset", AssetType::Data, std::string_view("{oops"));
    // The length is given because the text holds zero bytes and would otherwise end after five
    // characters. The 12 bytes are a RIFF header whose size of 4 covers just "WAVE", so no format
    // chunk follows.
    w.AddAsset("bad.wav", AssetType::AudioClip, std::string_view("RIFF\x04\0\0\0WAVE", 12));
    w.AddAsset("bad.ttf", AssetType::Font, std::string_view("OTTO but not a font"));
    auto bundle = AssetBundle::LoadFromMemory(w.Serialize(), "broken-assets");
    ASSERT_NE(bundle, nullptr);
    struct Case { const char* name; const char* reason; };
    for (auto c : {Case{"bad.png", "not a PNG"}, Case{"bad.asset", "not valid JSON"}, Case{"bad.wav", "no format"},
                   Case{"bad.ttf", "not loaded"}}) {
        SCOPED_TRACE(c.name);
        testkit::LogCapture log;
        EXPECT_EQ(bundle->LoadAsset(c.name), nullptr);
        ASSERT_EQ(log.Count(engine::LogType::Error), 1);
        EXPECT_TRUE(log.Contains("broken-assets"));
        EXPECT_TRUE(log.Contains(c.name));
        EXPECT_TRUE(log.Contains(c.reason));
    }
}

TEST(BundleManifest, DependenciesAndHashesSurviveJson) {
    std::map<std::string, engine::AssetBundleManifest::Entry, std::less<>> table{
        {"a.unity3d", {"00112233445566778899aabbccddeeff", {"b.unity3d", "c.unity3d"}}},
        {"b.unity3d", {"ff", {"c.unity3d"}}},
        {"c.unity3d", {"ee", {"a.unity3d"}}},  // a cycle must not loop
    };
    engine::AssetBundleManifest original(table);
    auto json = original.ToJson().dump();
    // The span only views the text in json, which has to stay alive until Decode returns.
    auto back = engine::AssetBundleManifest::Decode(std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    EXPECT_EQ(back->GetAllAssetBundles(), (std::vector<std::string>{"a.unity3d", "b.unity3d", "c.unity3d"}));
    EXPECT_EQ(back->GetDirectDependencies("a.unity3d"), (std::vector<std::string>{"b.unity3d", "c.unity3d"}));
    // Dependencies come before the bundles that need them. From a the walk goes to b, then c,
    // whose link back to a is not followed; c is added first, then b. The direct link from a to c
    // adds nothing new, and a itself is left out.
    EXPECT_EQ(back->GetAllDependencies("a.unity3d"), (std::vector<std::string>{"c.unity3d", "b.unity3d"}));
    EXPECT_EQ(back->GetAssetBundleHash("a.unity3d"), "00112233445566778899aabbccddeeff");
    EXPECT_TRUE(back->GetDirectDependencies("nope").empty());
    // This entry lists the number 1 where a bundle name belongs and has no hash; it is refused
    // with an exception, not skipped.
    EXPECT_THROW(engine::AssetBundleManifest::FromJson({{"bundles", {{"x", {{"dependencies", {1}}}}}}}),
                 std::invalid_argument);
}

}  // namespace
