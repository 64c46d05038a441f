/*
 * Takes JSON descriptions of objects and scenes through checking, decoding and building, and
 * compares the live objects in a test world, or the logged fault, with what the JSON says.
 * Template tests hand a JSON tree or its text to ObjectTemplate and build it with Instantiate.
 * Scene tests pack text into an in-memory bundle, and SceneLoader then finds the scene by name
 * among the loaded bundles, so a bundle has to be loaded before its scene is asked for. The
 * fixtures share one world, one log and a registered Label component. Failures are checked from
 * two sides: the reason given, and the world left as it was.
 */
#include <gtest/gtest.h>

#include "AssetFixtures.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetLoader.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/SceneAsset.h"
#include "engine/assets/SceneLoadOperation.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/SceneObjectBuilder.h"
#include "testkit/EngineFixture.h"

namespace {

using assettest::Label;
using engine::AssetType;
using nlohmann::json;

// The root's Label points at "Body/Title", a path that starts below the root and leads to a
// grandchild, so the reference can be resolved only against the whole tree. Title is inactive,
// which lets a test tell building a component from waking it.
const json kPanel = json::parse(R"({
  "name": "Panel", "layer": 5, "position": [1, 2, 3], "scale": [2, 2, 2],
  "components": [{"type": "Label", "fields": {"text": "root", "target": "Body/Title"}}],
  "children": [
    {"name": "Body", "children": [
      {"name": "Title", "active": false, "components": [{"type": "Label", "fields": {"text": "title"}}]}
    ]}
  ]})");

class Templates : public testkit::EngineFixture {
protected:
    // Component types are looked up by name in the world's registry, so Label has to be registered
    // before a test builds a template that names it.
    Templates() { assettest::RegisterLabel(world.Components()); }
    engine::AssetLoader loader;
};

TEST_F(Templates, InstantiateBuildsTheTreeWithFieldsAndReferences) {
    engine::ObjectTemplate original("panel.prefab", kPanel);
    auto* parent = world.CreateSceneObject("Canvas");
    // Given a transform, Instantiate hangs the copy below it. The overload further down takes the
    // world and puts the copy at the top level of the active scene.
    auto* made = engine::Instantiate(original, *parent->GetTransform());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTransform()->Parent(), parent->GetTransform());
    EXPECT_EQ(made->Layer(), 5);
    EXPECT_EQ(made->GetTransform()->localPosition, (engine::Vector3{1, 2, 3}));
    auto* label = made->GetComponent<Label>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "root");
    EXPECT_TRUE(label->created);
    auto* title = made->GetTransform()->Find("Body/Title")->GetSceneObject();
    // The path in the JSON has become a reference to this copy's own Title object.
    EXPECT_EQ(label->target.get(), title);
    EXPECT_FALSE(title->ActiveSelf());
    EXPECT_EQ(title->GetComponent<Label>()->text, "title");
    EXPECT_FALSE(title->GetComponent<Label>()->created);  // inactive: not woken
    // A second copy is independent.
    auto* again = engine::Instantiate(original, world);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, made);
    EXPECT_EQ(again->GetTransform()->Parent(), nullptr);
    EXPECT_EQ(again->GetScene(), &world.ActiveScene());
}

// Each case breaks one component on Body, a child of a faultless root. A builder that stopped
// halfway could leave Panel behind, so the test looks for leftovers as well as for the message.
TEST_F(Templates, FaultyTemplatesLeaveNothingBehind) {
    struct Case {
        const char* what;
        json tree;
        const char* reason;
    };
    // Copies kPanel and replaces Body's components with the one given. The fault therefore sits at
    // $.children[0].components[0], and kPanel stays intact for the next case.
    auto withComponent = [](json component) {
        json t = kPanel;
        t["children"][0]["components"] = json::array({component});
        return t;
    };
    const std::vector<Case> cases{
        {"unknown type", withComponent({{"type", "Nope"}}), "$.children[0].components[0]: unknown component type \"Nope\""},
        {"unknown field", withComponent({{"type", "Label"}, {"fields", {{"colour", 1}}}}), "Label has no field \"colour\""},
        {"bad value", withComponent({{"type", "Label"}, {"fields", {{"text", 3}}}}), "Label.text: expected a string"},
        {"dangling reference", withComponent({{"type", "Label"}, {"fields", {{"target", "Nowhere"}}}}), "Label.target: no object \"Nowhere\" in the template"},
    };
    // Taken once before the first case, so an object left over by one case would also show in the
    // cases after it.
    std::size_t baseline = world.ObjectCount();
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, errors from the case before would spoil the count of exactly one.
        log.Clear();
        engine::ObjectTemplate original("broken.prefab", c.tree);
        EXPECT_EQ(engine::Instantiate(original, world), nullptr);
        ASSERT_EQ(log.Count(engine::LogType::Error), 1);
        EXPECT_TRUE(log.Contains("broken.prefab"));
        EXPECT_TRUE(log.Contains(c.reason)) << log.Entries()[0].message;
        EXPECT_EQ(world.Find("Panel"), nullptr);
        // The name lookup must fail at once, while the object count has to be back at the baseline
        // only after a frame has run.
        RunFrames(1);
        EXPECT_EQ(world.ObjectCount(), baseline);
        // The packer's check reports the same fault without touching the world.
        auto faults = engine::SceneObjectBuilder::Validate(c.tree, world.Components());
        // Guards the faults[0] below, which would be undefined on an empty list.
        ASSERT_FALSE(faults.empty());
        EXPECT_NE(faults[0].find(c.reason), std::string::npos) << faults[0];
    }
}

TEST_F(Templates, ShapeFaultsNameTheirJsonPath) {
    // In nlohmann's brace syntax a list made up of two-item lists that start with a string becomes
    // an object, and other lists become arrays. So {{"layer", 1}} is an object without a name, and
    // {"position", {1, 2}} holds an array one number short.
    const std::vector<std::pair<json, std::string>> cases{
        {json::array(), "$: expected an object node"},
        {{{"layer", 1}}, "$.name: expected a non-empty string"},
        {{{"name", "a"}, {"position", {1, 2}}}, "$.position: expected [x, y, z]"},
        {{{"name", "a"}, {"children", {{{"name", "b"}, {"colour", 1}}}}}, "$.children[0].colour: unknown key"},
        {{{"name", "a"}, {"components", {{{"fields", json::object()}}}}}, "$.components[0].type: expected a string"},
    };
    // CheckShape needs no component registry, as it looks at the form of the tree alone. The same
    // fault has to surface twice: as the first entry of its list, compared in full, and as an
    // exception from the constructor.
    for (auto& [tree, fault] : cases) {
        SCOPED_TRACE(fault);
        auto faults = engine::SceneObjectBuilder::CheckShape(tree);
        ASSERT_FALSE(faults.empty());
        EXPECT_EQ(faults[0], fault);
        EXPECT_THROW(engine::ObjectTemplate("t", tree), std::invalid_argument);
    }
}

// Checking and building recurse once per level: a tree deeper than the limit
// is refused by name and path, a document nested far deeper already while it
// is parsed (a copy of it would overflow the stack), and the loader names the
// file. The deepest tree allowed is built.
TEST_F(Templates, NestingDeeperThanTheLimitIsRefused) {
    const int limit = engine::SceneObjectBuilder::kMaxDepth;
    // The span only points into the string, so the text must outlive the decoding. The case table
    // holds the strings for that long.
    auto bytes = [](const std::string& text) { return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()); };
    // Gives the path of the object on the given level, with the root as level 1: chain(1) is "$"
    // and chain(3) is "$.children[0].children[0]".
    auto chain = [](int levels) {
        std::string path = "$";
        for (int i = 1; i < levels; ++i) path += ".children[0]";
        return path;
    };
    const std::string tooDeep = ": objects nest deeper than " + std::to_string(limit) + " levels";
    const std::string jsonTooDeep = "JSON nested deeper than " + std::to_string(engine::SceneObjectBuilder::kMaxJsonDepth) + " levels";
    struct Case {
        const char* what;
        std::string text;
        bool scene;
        std::string fault;  // empty: accepted
    };
    // A tree one level too deep is reported at the children key of the last allowed object, hence
    // chain(limit) and not chain(limit + 1). In a scene the path starts at $.objects[0], so
    // substr(1) drops the chain's own "$". The last case has a single object but a deeply nested
    // field value: there the limit on JSON nesting applies, not the one on objects.
    const Case cases[] = {
        {"at the limit", assettest::NestedNode(limit), false, ""},
        {"one level more", assettest::NestedNode(limit + 1), false, chain(limit) + ".children" + tooDeep},
        {"scene, one level more", R"({"objects": [)" + assettest::NestedNode(limit + 1) + "]}", true,
         "$.objects[0]" + chain(limit).substr(1) + ".children" + tooDeep},
        {"20,000 levels", assettest::NestedNode(20'000), false, jsonTooDeep},
        {"scene, 20,000 levels", R"({"objects": [)" + assettest::NestedNode(20'000) + "]}", true, jsonTooDeep},
        {"deep field value", R"({"name": "a", "components": [{"type": "Label", "fields": {"text": )" +
                                 std::string(20'000, '[') + std::string(20'000, ']') + "}}]}",
         false, jsonTooDeep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both outcomes are covered. A faulty text that is accepted reaches the comparison with ""
        // and fails there, and a good text that is refused fails in the handler, where its
        // expected fault is empty.
        try {
            if (c.scene) {
                engine::SceneAsset::Decode("s", bytes(c.text));
            } else {
                auto t = engine::ObjectTemplate::Decode("t", bytes(c.text));
                engine::SceneObject* root = engine::Instantiate(*t, world);
                ASSERT_NE(root, nullptr);
                // Walks down the first child of each object, counting the root as 1, to show that
                // the deepest allowed tree was built in full and not cut short.
                int levels = 1;
                for (auto* o = root; o->GetTransform()->ChildCount() > 0; ++levels)
                    o = o->GetTransform()->GetChild(0)->GetSceneObject();
                EXPECT_EQ(levels, limit);
            }
            EXPECT_EQ(c.fault, "") << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), c.fault);
        }
    }

    // A tree made in code is checked as well, without recursing to its bottom.
    json deep = {{"name", "leaf"}};
    // Each round moves the tree into a new parent. Copying it instead would walk the whole depth
    // again in every round.
    for (int i = 0; i < 20'000; ++i) deep = {{"name", "n"}, {"children", json::array({std::move(deep)})}};
    try {
        engine::ObjectTemplate("t", std::move(deep));
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with(tooDeep)) << e.what();
    }

    // Loaded from a bundle: the log names the bundle, the file and the reason.
    engine::BundleWriter w;
    // The bundle stores the text as it is, so writing and loading the bundle succeed. The nesting
    // is found when the asset itself is asked for, which then gives null.
    w.AddAsset("ui/deep.prefab", AssetType::ObjectTemplate, assettest::NestedNode(20'000));
    auto bundle = engine::AssetBundle::LoadFromMemory(w.Serialize(), "ui/deep.unity3d");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->LoadAsset("ui/deep.prefab", AssetType::ObjectTemplate), nullptr);
    EXPECT_TRUE(log.Contains("ui/deep.prefab not loaded: " + jsonTooDeep));
    bundle->Unload(true);
}

class Scenes : public Templates {
protected:
    // Packs one scene as scenes/login.unity. Tests ask for it as "Login", "login" or "LOGIN",
    // without folder or extension, and do not hand the bundle to the scene loader.
    std::shared_ptr<engine::AssetBundle> SceneBundle(std::string_view sceneJson) {
        engine::BundleWriter w;
        w.AddAsset("scenes/login.unity", AssetType::Scene, sceneJson);
        return engine::AssetBundle::LoadFromMemory(w.Serialize(), "scenes/assetbundle/login.unity.unity3d");
    }
};

TEST_F(Scenes, SceneFromALoadedBundleReplacesOrAdds) {
    auto bundle = SceneBundle(R"({"objects": [{"name": "LoginRoot", "components": [{"type": "Label"}]}]})");
    ASSERT_NE(bundle, nullptr);
    world.CreateSceneObject("Old");
    engine::SceneLoader scenes(world);
    ASSERT_TRUE(scenes.LoadScene("Login", engine::World::LoadMode::Replace));
    // The open scene bears the name as it was asked for, not the spelling of the file in the
    // bundle.
    EXPECT_EQ(world.ActiveScene().Name(), "Login");
    // No frame is run in between: when LoadScene returns, the old objects can no longer be found
    // and the new components are already awake.
    EXPECT_EQ(world.Find("Old"), nullptr);
    ASSERT_NE(world.Find("LoginRoot"), nullptr);
    EXPECT_TRUE(world.Find("LoginRoot")->GetComponent<Label>()->created);

    // A built-in scene is filled by a function instead of a file. It is found regardless of case
    // too, and adding it leaves Login as the active scene.
    scenes.AddBuiltInScene("Extra", [](engine::World& w, engine::Scene&) { w.CreateSceneObject("ExtraRoot"); });
    ASSERT_TRUE(scenes.LoadScene("extra", engine::World::LoadMode::Additive));
    EXPECT_EQ(world.ActiveScene().Name(), "Login");
    EXPECT_NE(world.Find("ExtraRoot"), nullptr);
    EXPECT_NE(world.Find("LoginRoot"), nullptr);
    bundle->Unload(true);
}

TEST_F(Scenes, UnknownOrBrokenScenesLoadNothing) {
    world.CreateSceneObject("Keep");
    engine::SceneLoader scenes(world);
    // Replace is the mode that would close the open scenes, so Keep surviving shows that a failed
    // load gives up before it closes them.
    EXPECT_FALSE(scenes.LoadScene("Nowhere", engine::World::LoadMode::Replace));
    EXPECT_EQ(log.Count(engine::LogType::Error, "Nowhere"), 1);
    EXPECT_NE(world.Find("Keep"), nullptr);

    // A scene file that is not JSON is refused when it is read, naming bundle and reason.
    auto notJson = SceneBundle("objects: [");
    log.Clear();
    EXPECT_FALSE(scenes.LoadScene("login", engine::World::LoadMode::Replace));
    EXPECT_TRUE(log.Contains("not valid JSON"));
    EXPECT_TRUE(log.Contains("login.unity.unity3d"));
    EXPECT_NE(world.Find("Keep"), nullptr);
    // Unloaded before the next bundle, which has the same path and scene name, so that the next
    // load meets the new text.
    notJson->Unload(true);

    // A scene naming an unknown component keeps the open scenes.
    auto unknown = SceneBundle(R"({"objects": [{"name": "A", "components": [{"type": "Ghost"}]}]})");
    log.Clear();
    EXPECT_FALSE(scenes.LoadScene("login", engine::World::LoadMode::Replace));
    EXPECT_TRUE(log.Contains("$.objects[0].components[0]: unknown component type \"Ghost\""));
    EXPECT_NE(world.Find("Keep"), nullptr);
    EXPECT_EQ(world.Find("A"), nullptr);
    unknown->Unload(true);
}

TEST_F(Scenes, AsyncSceneLoadFinishesOnALaterFrame) {
    auto bundle = SceneBundle(R"({"objects": [{"name": "LoginRoot"}]})");
    engine::SceneLoader scenes(world);
    // The call only starts the load: until the world is stepped the operation is not done and no
    // object of the scene exists.
    auto op = scenes.LoadSceneAsync("LOGIN", engine::World::LoadMode::Additive, loader);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(world.Find("LoginRoot"), nullptr);
    ASSERT_TRUE(assettest::StepUntil(world, [&] { return op->IsDone(); }));
    EXPECT_TRUE(op->Succeeded());
    EXPECT_EQ(op->Progress(), 1.0f);
    EXPECT_NE(world.FindScene("LOGIN"), nullptr);
    EXPECT_NE(world.Find("LoginRoot"), nullptr);

    auto missing = scenes.LoadSceneAsync("Nowhere", engine::World::LoadMode::Additive, loader);
    // A name that is not found needs no loading, so the operation comes back already finished and
    // failed, without a frame being run.
    EXPECT_TRUE(missing->IsDone());
    EXPECT_FALSE(missing->Succeeded());
    bundle->Unload(true);
}

}  // namespace
