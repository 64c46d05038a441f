/*
 * Exercises the static helpers of Util, LuaUtil and BezierUtils, from number and text conversion
 * to scene lookups, files, shaders and memory release. Helpers without context run in plain tests.
 * Those that read settings first install an Environment for the length of the test, and those that
 * need a scene use UtilWorld, which makes its world reachable through Facade. The memory test adds
 * a Lua state, because what may be released depends on what scripts still hold.
 */
#include "shell/script/Util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <set>
#include <tuple>
#include <stdexcept>

#include "ScriptFixture.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Texture.h"
#include "engine/core/Log.h"
#include "engine/io/Environment.h"
#include "engine/io/MemoryPackageStore.h"
#include "engine/render/PngCodec.h"
#include "engine/core/MeshRenderer.h"
#include "engine/core/ShaderLibrary.h"
#include "engine/core/SkinnedMeshRenderer.h"
#include "engine/ui/RectTransform.h"
#include "shell/app/Facade.h"
#include "shell/script/BezierUtils.h"
#include "shell/script/LuaUtil.h"
#include "testkit/EngineFixture.h"

namespace {

using V = Util::Value;
using engine::Vector3;

struct IntCase {
    V in;
    std::int64_t expected;
};

TEST(UtilConversions, IntRoundsHalfToEvenAndParsesIntegers) {
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. An empty value counts as 0,
    // and text may carry blanks and a sign. The two last cases sit at the 32-bit limits: rounding
    // comes before the range check, so 2147483647.4 and -2147483648.5 still fit.
    const std::vector<IntCase> cases = {
        {2.5, 2},        {3.5, 4},          {-2.5, -2},      {-3.5, -4},  {1.4999, 1},
        {0.5000001, 1},  {std::string("42"), 42}, {std::string(" -7 "), -7}, {std::string("+8"), 8},
        {true, 1},       {false, 0},        {V{}, 0},        {std::int64_t{123}, 123},
        {2147483647.4, 2147483647}, {-2147483648.5, -2147483648LL},
    };
    // The address difference is the index of the case, printed when it fails.
    for (const auto& c : cases) EXPECT_EQ(Util::Int(c.in), c.expected) << "case " << &c - cases.data();
}

TEST(UtilConversions, IntRejectsTextAndOverflowNamingTheValue) {
    // Text that is no integer throws invalid_argument, fractions included, while a number that
    // does not fit throws out_of_range. 2147483647.5 is a tie that rounds to the even 2147483648,
    // one above the limit. NaN counts as out of range, not as bad text.
    const std::vector<std::pair<V, bool>> cases = {  // value, true = not a number
        {std::string("2.5"), true},        {std::string("abc"), true}, {std::string(""), true},
        {std::string("99999999999"), false}, {3e9, false},             {2147483647.5, false},
        {std::numeric_limits<double>::quiet_NaN(), false},              {std::int64_t{1} << 40, false},
    };
    for (const auto& [value, notNumber] : cases) {
        try {
            Util::Int(value);
            ADD_FAILURE() << "no exception for case " << &value - &cases.front().first;
        } catch (const std::invalid_argument& e) {
            // The type of the exception has to match the case, and for bad text the message also
            // has to name the function.
            EXPECT_TRUE(notNumber) << e.what();
            EXPECT_NE(std::string(e.what()).find("Util.Int"), std::string::npos);
        } catch (const std::out_of_range& e) {
            EXPECT_FALSE(notNumber) << e.what();
        }
    }
}

TEST(UtilConversions, LongKeepsSixtyFourBits) {
    EXPECT_EQ(Util::Long(std::string("9223372036854775807")), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Util::Long(4503599627370497.0), 4503599627370497LL);  // 2^52 + 1, exact in a double
    // A tie between -1 and 0, and 0 is the even one.
    EXPECT_EQ(Util::Long(-0.5), 0);
    // The 64-bit limit is about 9.22e18, so this is just beyond it.
    EXPECT_THROW(Util::Long(9.3e18), std::out_of_range);
}

TEST(UtilConversions, FloatGoesThroughSinglePrecisionThenTwoDecimalsTiesToEven) {
    // Narrowing to float comes first and decides apparent ties: as a float 1.005 lies slightly
    // below itself and gives 1.0. True ties survive narrowing: 0.125 * 100 = 12.5 goes to 12, and
    // 0.375 * 100 = 37.5 goes to 38.
    const std::vector<std::pair<V, float>> cases = {
        {2.675, 2.67f},  // single precision lies just below 2.675
        {0.125, 0.12f},  // exact tie: to even
        {0.375, 0.38f},  // exact tie: to even
        {1.005, 1.0f},   {-2.675, -2.67f}, {3.14159, 3.14f}, {std::string("2.675"), 2.67f},
        {std::int64_t{7}, 7.0f}, {true, 1.0f}, {V{}, 0.0f},
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(Util::Float(in), expected) << expected;
    // A double too large for a float becomes infinity; unlike the integer conversions, this one
    // does not throw on overflow.
    EXPECT_TRUE(std::isinf(Util::Float(1e300)));
    EXPECT_THROW(Util::Float(std::string("x1")), std::invalid_argument);
}

TEST(UtilText, UidAndCaseConversions) {
    // The result is what follows the last underscore, or the whole text if there is none, so a
    // trailing underscore gives an empty string.
    const std::vector<std::pair<std::string, std::string>> uid = {
        {"abc", "abc"}, {"1_2_3", "3"}, {"a_", ""}, {"_x", "x"}, {"", ""}};
    for (const auto& [in, out] : uid) EXPECT_EQ(Util::Uid(in), out) << in;

    // Each capital becomes an underscore and its small letter, even at the start: "Name" gives
    // "_name". Small letters, digits and existing underscores pass through.
    const std::vector<std::pair<std::string, std::string>> camel = {
        {"userName", "user_name"}, {"Name", "_name"}, {"already_low", "already_low"}, {"aBC", "a_b_c"},
        {"x1Y", "x1_y"}, {"", ""}};
    for (const auto& [in, out] : camel) EXPECT_EQ(Util::CamelToUnderline(in), out) << in;

    struct Recover {
        std::string in;
        bool upperFirst;
        std::string out;
    };
    // Underscores are dropped and the letter after one is capitalised; upperFirst does the same
    // for the first letter. In "_name" the part before the underscore is empty, so the result
    // begins with a capital anyway. Doubled or trailing underscores add nothing, and a digit after
    // one stays as it is.
    const std::vector<Recover> recover = {
        {"user_name", false, "userName"}, {"user_name", true, "UserName"}, {"a_", false, "a"},
        {"_name", false, "Name"},         {"a__b", false, "aB"},          {"", true, ""},
        {"x_1y", false, "x1y"},
    };
    for (const auto& c : recover) EXPECT_EQ(Util::RecoverFromUnderline(c.in, c.upperFirst), c.out) << c.in;
}

TEST(UtilText, GuidsAreLowerCaseGroupedAndDistinct) {
    // The fixed 4 is the version digit of a random GUID and the class [89ab] holds the variant
    // bits, so both positions are checked apart from the random digits.
    const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string g = Util::GenNewGuid();
        EXPECT_TRUE(std::regex_match(g, form)) << g;
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(UtilText, TimeIsMillisecondsSinceTheEpoch) {
    std::int64_t t = Util::GetTime();
    EXPECT_GT(t, 1'600'000'000'000LL);  // after September 2020, in milliseconds
    EXPECT_LT(t, 4'100'000'000'000LL);  // and not in microseconds
}

TEST(UtilHashing, Md5IsLowerCaseAndTranslationSignUpperCaseWithTheSaltSetting) {
    EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Util::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");

    testkit::LogCapture log;
    // An environment with empty paths and a store in memory; the scope makes it current, so the
    // settings read by GenTransSign are the ones set here.
    engine::Environment env(engine::Paths{}, std::make_unique<engine::MemoryPackageStore>());
    engine::Environment::Scope scope(env);
    // Without the salt there is no signature: the caller gets an empty string and the log names
    // the setting.
    EXPECT_EQ(Util::GenTransSign("hello", "en"), "");
    EXPECT_EQ(log.Count(engine::LogType::Error, "translationSalt"), 1);

    env.GetSettings().Set(Util::TranslationSaltKey, "abcdefghijklmnopqrs");
    env.GetSettings().MarkSecret(Util::TranslationSaltKey);
    // Cleared so that the last check covers just the signing calls.
    log.Clear();
    EXPECT_EQ(Util::GenTransSign("hello", "en"), "A0520194A905BB7D081DF04DD666A648");
    EXPECT_EQ(Util::GenTransSign("", ""), "956FD75AE17DB56F6E0C478F6637E213");
    // The same input gives the same signature, so nothing random or time-dependent goes into it.
    EXPECT_EQ(Util::GenTransSign("hello", "en"), Util::GenTransSign("hello", "en"));
    EXPECT_FALSE(log.Contains("abcdefghijklmnopqrs"));
}

TEST(UtilBytes, Base64DecodesAndLogsTheLength) {
    testkit::LogCapture log;
    auto bytes = Util::FromBase64("aGVsbG8=");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
    // The logged number is the length of the encoded text, 8 characters, not the 5 bytes that come
    // out.
    EXPECT_EQ(log.Count(engine::LogType::Info, "8"), 1);
    // Eight characters stand for six bytes, and the two padding signs take off two.
    EXPECT_EQ(Util::FromBase64("AAEC/w==").size(), 4u);
    EXPECT_TRUE(Util::FromBase64("").empty());
    // Strict decoding: two inputs whose length is no multiple of four, padding in the middle, a
    // last character with bits set that the padding leaves unused, and characters outside the
    // alphabet.
    for (const char* bad : {"a", "aGVsbG8", "aG=sbG8=", "aGVsbG9=", "****"})
        EXPECT_THROW(Util::FromBase64(bad), std::invalid_argument) << bad;

    // The length is passed explicitly, because a plain C string would end at the zero byte that
    // the round trip has to keep.
    const std::string withNul("a\0b", 3);
    auto round = Util::GetString(Util::GetByte(bindings::ByteBuffer(withNul)));
    EXPECT_EQ(round.bytes, withNul);
}

// Here segments is the number of points returned, not of the pieces between them.
struct BezierCase {
    int segments;
    std::vector<Vector3> quadratic;  // start (0,0,0), control (1,2,0), end (2,0,0)
    std::vector<Vector3> cubic;      // (0,0,0), (0,1,0), (1,1,0), (1,0,0)
};

TEST(BezierUtilsTest, PointListsRunFromStartToEnd) {
    const Vector3 s{0, 0, 0}, c{1, 2, 0}, e{2, 0, 0};
    const Vector3 p0{0, 0, 0}, p1{0, 1, 0}, p2{1, 1, 0}, p3{1, 0, 0};
    // Point i lies at t = i / (segments - 1), which is why a single point needs its own case and
    // yields just the start. For 3 the middle has t = 0.5, and the quadratic gives 0.5 * (1,2,0) +
    // 0.25 * (2,0,0) = (1,1,0). For 5 the second cubic point has t = 0.25: x = 0.140625 + 0.015625
    // = 0.15625.
    const std::vector<BezierCase> cases = {
        {0, {}, {}},
        {1, {s}, {p0}},
        {2, {s, e}, {p0, p3}},
        {3, {s, {1, 1, 0}, e}, {p0, {0.5f, 0.75f, 0}, p3}},
        {5, {s, {0.5f, 0.75f, 0}, {1, 1, 0}, {1.5f, 0.75f, 0}, e},
         {p0, {0.15625f, 0.5625f, 0}, {0.5f, 0.75f, 0}, {0.84375f, 0.5625f, 0}, p3}},
    };
    auto near = [](const std::vector<Vector3>& got, const std::vector<Vector3>& want) {
        // Sizes are compared first, since the loop indexes both lists by the length of one.
        if (got.size() != want.size()) return false;
        for (std::size_t i = 0; i < got.size(); ++i)
            if ((got[i] - want[i]).Length() > 1e-6f) return false;
        return true;
    };
    for (const auto& k : cases) {
        EXPECT_TRUE(near(BezierUtils::GetBeizerList(s, c, e, k.segments), k.quadratic)) << k.segments;
        EXPECT_TRUE(near(BezierUtils::GetBeizerList(p0, p1, p2, p3, k.segments), k.cubic)) << k.segments;
    }
    // Zero gives an empty list, but a negative count is an error.
    EXPECT_THROW(BezierUtils::GetBeizerList(s, c, e, -1), std::invalid_argument);
    EXPECT_THROW(BezierUtils::GetBeizerList(p0, p1, p2, p3, -2), std::invalid_argument);
}

class UtilWorld : public testkit::EngineFixture {
protected:
    UtilWorld() { Facade::SetWorld(&world); }
    // The derived destructor runs before the fixture destroys the world, so Facade is not left
    // pointing at a dead one.
    ~UtilWorld() override { Facade::SetWorld(nullptr); }
};

TEST_F(UtilWorld, ChildAndPeerFollowSlashPathsAndAnswerNullWhenAbsent) {
    auto* root = world.CreateSceneObject("Root");
    auto* panel = world.CreateSceneObject("Panel", root->GetTransform());
    auto* title = world.CreateSceneObject("Title", panel->GetTransform());
    auto* side = world.CreateSceneObject("Side", root->GetTransform());

    EXPECT_EQ(Util::Child(root, "Panel/Title"), title);
    EXPECT_EQ(Util::Child(root->GetTransform(), "Panel"), panel);
    EXPECT_EQ(Util::Child(root, "Panel/Missing"), nullptr);
    // Child is overloaded for objects and transforms, so a bare nullptr would be ambiguous; the
    // cast picks the object version.
    EXPECT_EQ(Util::Child(static_cast<engine::SceneObject*>(nullptr), "Panel"), nullptr);
    EXPECT_EQ(Util::Peer(panel, "Side"), side);
    // The path of Peer starts at the parent, so an object can find itself by its own name.
    EXPECT_EQ(Util::Peer(title->GetTransform(), "Title"), title);
    EXPECT_EQ(Util::Peer(root, "Panel"), nullptr);  // a root has no parent to start from
}

TEST_F(UtilWorld, ClearChildDestroysEveryChildButNotTheObject) {
    auto* root = world.CreateSceneObject("Root");
    // These references do not keep the children alive: they compare equal to null as soon as a
    // child has been destroyed.
    std::vector<engine::Ref<engine::SceneObject>> kids;
    for (const char* n : {"a", "b", "c"}) kids.emplace_back(world.CreateSceneObject(n, root->GetTransform()));
    Util::ClearChild(root->GetTransform());
    Util::ClearChild(nullptr);
    for (auto& k : kids) EXPECT_EQ(k, nullptr);
    // The references are already null before this frame, while the parent's child count is checked
    // after it.
    RunFrames(1);
    EXPECT_EQ(root->GetTransform()->ChildCount(), 0u);
    EXPECT_FALSE(root->IsDestroyed());
}

TEST_F(UtilWorld, RandomStaysInItsRanges) {
    for (int i = 0; i < 500; ++i) {
        int n = Util::Random(3, 6);
        EXPECT_GE(n, 3);
        // The upper bound is excluded for integers and allowed for floats. Equal bounds are
        // accepted in both forms and return that bound.
        EXPECT_LT(n, 6);
        float f = Util::Random(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
    EXPECT_EQ(Util::Random(4, 4), 4);
    EXPECT_EQ(Util::Random(2.5f, 2.5f), 2.5f);
}

TEST_F(UtilWorld, QualityLevelIsClampedAndKept) {
    int count = Util::GetQualityLevelCount();
    ASSERT_GT(count, 0);
    Util::SetQualityLevel(0, false);
    EXPECT_EQ(Util::GetQualityLevel(), 0);
    // Levels run from 0 to count - 1, and a value outside goes to the nearest end instead of being
    // refused.
    Util::SetQualityLevel(count + 5, true);
    EXPECT_EQ(Util::GetQualityLevel(), count - 1);
    Util::SetQualityLevel(-3, true);
    EXPECT_EQ(Util::GetQualityLevel(), 0);
}

TEST_F(UtilWorld, FilesAndPlacement) {
    auto file = dataDir.Write("notes.txt", "two\nlines");
    EXPECT_EQ(Util::GetFileText(file.string()), "two\nlines");
    // Three letters, the line break and five letters make 9 bytes.
    EXPECT_EQ(Util::GetFileSize(file.string()), 9.0);
    EXPECT_EQ(Util::GetFileText((dataDir / "missing.txt").string()), "");
    EXPECT_EQ(Util::GetFileSize((dataDir / "missing.txt").string()), 0.0);
    // A missing file gives an empty result instead of an exception, with one error logged for each
    // of the two calls.
    EXPECT_EQ(log.Count(engine::LogType::Error, "missing.txt"), 2);

    auto* o = world.CreateSceneObject("o");
    LuaUtil::SetPosition(o, 1, 2, 3);
    LuaUtil::SetScale(o, 2, 2, 0.5f);
    EXPECT_EQ(o->GetTransform()->localPosition, (Vector3{1, 2, 3}));
    EXPECT_EQ(o->GetTransform()->localScale, (Vector3{2, 2, 0.5f}));
    LuaUtil::SetPosition(nullptr, 1, 1, 1);
}

TEST_F(UtilWorld, ReplaceShaderReachesMeshAndSkinnedRenderersBelowTheObject) {
    auto& shaders = world.Service<engine::ShaderLibrary>();
    auto old = shaders.Add("Old"), fresh = shaders.Add("Fresh");
    // Makes a new material per call, so a replaced shader on one renderer cannot show up on
    // another through sharing.
    auto material = [&] { return std::make_shared<engine::Material>("m", old); };
    auto* root = world.CreateSceneObject("root");
    auto* mesh = root->AddComponent<engine::MeshRenderer>();
    // The null slot checks that empty entries are skipped.
    mesh->materials = {material(), material(), nullptr};
    auto* child = world.CreateSceneObject("child", root->GetTransform());
    auto* skinned = world.CreateSceneObject("deep", child->GetTransform())->AddComponent<engine::SkinnedMeshRenderer>();
    skinned->materials = {material()};
    auto* plain = child->AddComponent<engine::Renderer>();  // neither kind: left alone
    plain->materials = {material()};
    auto* outside = world.CreateSceneObject("outside")->AddComponent<engine::MeshRenderer>();
    outside->materials = {material()};

    // An unknown name must leave the materials as they are. This goes first, while they still have
    // the old shader to compare with.
    Util::ReplaceShader(root->GetTransform(), "Missing");
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Missing"), 1);
    EXPECT_EQ(mesh->materials[0]->shader, old);

    Util::ReplaceShader(root->GetTransform(), "Fresh");
    EXPECT_EQ(mesh->materials[0]->shader, fresh);
    EXPECT_EQ(mesh->materials[1]->shader, fresh);
    // The skinned renderer sits two levels down, so the search covers all descendants, not just
    // direct children.
    EXPECT_EQ(skinned->materials[0]->shader, fresh);
    EXPECT_EQ(plain->materials[0]->shader, old);
    EXPECT_EQ(outside->materials[0]->shader, old);
    Util::ReplaceShader(nullptr, "Fresh");
}

TEST_F(UtilWorld, RectSizesAreSetAndShownInTheShortestFloatForm) {
    auto* o = world.CreateSceneObject("o");
    EXPECT_EQ(LuaUtil::GetSize(o), "");  // no rect transform
    o->AddComponent<engine::RectTransform>();
    // Numbers use the fewest digits that read back as the same float, which is why a third ends in
    // 4. Very small and large values switch to an exponent with a sign and two digits.
    const std::vector<std::tuple<float, float, std::string>> cases = {
        {120, 48.5f, "120,48.5"}, {0.1f, -3, "0.1,-3"}, {1e-5f, 1e7f, "1E-05,1E+07"}, {1.0f / 3, 0, "0.33333334,0"}};
    for (const auto& [w, h, text] : cases) {
        LuaUtil::SetSize(o, w, h);
        EXPECT_EQ(LuaUtil::GetSize(o), text);
    }
    LuaUtil::SetSize(nullptr, 1, 1);
}

TEST(UtilDevice, ReachabilityFollowsTheNetworkSetting) {
    engine::Environment env(engine::Paths{}, std::make_unique<engine::MemoryPackageStore>());
    engine::Environment::Scope scope(env);
    const std::vector<std::tuple<const char*, bool, bool>> cases = {
        {"wifi", true, true}, {"mobile", true, false}, {"none", false, false}};
    for (const auto& [setting, available, wifi] : cases) {
        // The environment stays the same through the loop, so the setting has to be read afresh on
        // each call and not remembered.
        env.GetSettings().Set("network", setting);
        EXPECT_EQ(Util::NetAvailable(), available) << setting;
        EXPECT_EQ(Util::IsWifi(), wifi) << setting;
    }
}

TEST(UtilLog, SwitchLogSilencesEveryLevel) {
    testkit::LogCapture log;
    Util::SwitchLog(false);
    Util::Log("hidden");
    Util::LogError("hidden");
    // Switched on again before the last call, which shows that the switch works both ways and
    // leaves logging enabled for whatever runs next.
    Util::SwitchLog(true);
    Util::LogWarning("shown");
    EXPECT_FALSE(log.Contains("hidden"));
    EXPECT_EQ(log.Count(engine::LogType::Warning, "shown"), 1);
}

class UtilMemory : public ScriptFixture {};

TEST_F(UtilMemory, ClearMemoryReleasesAssetsScriptsDroppedAndKeepsHeldOnes) {
    engine::BundleWriter w;
    const auto png = engine::PngCodec::Encode(engine::Texture2D(2, 3, engine::TextureFormat::RGBA32));
    w.AddAsset("icons/kept.png", engine::AssetType::Texture, png);
    w.AddAsset("icons/gone.png", engine::AssetType::Texture, png);
    auto bundle = engine::AssetBundle::LoadFromMemory(w.Serialize(), "icons");
    ASSERT_NE(bundle, nullptr);
    (*lua)["kept"] = bundle->LoadAsset<engine::Texture>("icons/kept.png");
    (*lua)["gone"] = bundle->LoadAsset<engine::Texture>("icons/gone.png");
    // These references only watch the textures: they do not count as holders, and turn null when
    // the asset is released.
    engine::Ref<engine::Asset> kept = bundle->LoadAsset("icons/kept.png").get();
    engine::Ref<engine::Asset> gone = bundle->LoadAsset("icons/gone.png").get();

    // Only the script's garbage holds "gone": the collection must come before the release.
    Run("gone = nil");
    Util::ClearMemory();
    // Dropping the global leaves the Lua object as garbage that still holds the texture, so
    // releasing before collecting would count it as in use.
    EXPECT_EQ(gone, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(bundle->LoadedAssetCount(), 1u);
    // The texture a script still holds stays usable: its width is the 2 it was encoded with.
    Run("keptWidth = kept.width");
    EXPECT_EQ(Global<int>("keptWidth"), 2);
}

}  // namespace
