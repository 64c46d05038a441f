// UI component types in the registry: fields from template JSON and the errors for bad values.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "testkit/EngineFixture.h"

namespace {

using nlohmann::json;

// Each test gets its own world with the UI types registered and one scene object named Loading,
// which stands for the root of a template. Components are made by type name from JSON, the way a
// template would make them.
class UiRegistry : public testkit::EngineFixture {
protected:
    UiRegistry() { engine::RegisterUiComponents(world.Components()); }

    // Turns the object paths in template fields into scene objects. An empty path means the root
    // itself. Other paths are searched from the root's transform, so "Bar/Fill" leaves out
    // "Loading". Null reports a path that matches nothing, which the registry turns into the "no
    // object" error tested below.
    struct Tree : engine::FieldContext {
        explicit Tree(engine::SceneObject* r) : root(r) {}
        engine::SceneObject* root;
        engine::SceneObject* ResolveObject(std::string_view path) const override {
            if (path.empty()) return root;
            engine::Transform* t = root->GetTransform()->Find(path);
            return t ? t->GetSceneObject() : nullptr;
        }
    };
    engine::Component* Make(engine::SceneObject& o, const char* type, const json& fields) {
        return world.Components().Instantiate(o, type, fields, tree);
    }
    // Must stay declared before tree: members are initialised in declaration order, and tree
    // copies this pointer.
    engine::SceneObject* root = world.CreateSceneObject("Loading");
    Tree tree{root};
};

TEST_F(UiRegistry, TemplateFieldsReachTheComponents) {
    auto* canvas = static_cast<engine::Canvas*>(Make(*root, "Canvas", {{"size", {800, 600}}, {"sortingOrder", 3}}));
    EXPECT_EQ(canvas->Size(), (engine::Vector2{800, 600}));
    EXPECT_EQ(canvas->sortingOrder, 3);
    Make(*root, "RectTransform", json::object());

    auto* bar = world.CreateSceneObject("Bar", root->GetTransform());
    auto* fill = world.CreateSceneObject("Fill", bar->GetTransform());
    // Pivot is written as an object with x and y while the other pairs are arrays, so both
    // spellings are covered.
    auto* rect = static_cast<engine::RectTransform*>(Make(
        *bar, "RectTransform",
        {{"anchorMin", {0, 0}}, {"anchorMax", {1, 0}}, {"pivot", {{"x", 0.5}, {"y", 0}}}, {"sizeDelta", {-40, 20}},
         {"anchoredPosition", {0, 30}}}));
    // The anchors span the parent's 800 units, and sizeDelta takes 40 off: 760 wide. With the
    // pivot at half the width, x is 400 - 380 = 20. The height is 0 + 20, and y is the anchored
    // 30.
    EXPECT_EQ(rect->CanvasRect(), (engine::Rect{20, 30, 760, 20}));

    auto* text = static_cast<engine::Text*>(Make(
        *bar, "Text",
        {{"text", "正在更新"}, {"fontSize", 24}, {"alignment", "MiddleCenter"}, {"color", "#FF000080"}, {"enabled", false}}));
    EXPECT_EQ(text->GetText(), "正在更新");
    EXPECT_EQ(text->alignment, engine::TextAnchor::MiddleCenter);
    EXPECT_FLOAT_EQ(text->color.r, 1);
    EXPECT_NEAR(text->color.a, 128.0f / 255.0f, 1e-6);
    EXPECT_FALSE(text->Enabled());

    auto* image = static_cast<engine::Image*>(Make(*fill, "Image", {{"sprite", "bar_fill"}, {"type", "Filled"}, {"fillAmount", 0.5}}));
    EXPECT_EQ(image->type, engine::Image::Type::Filled);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.5f);
    Make(*fill, "RectTransform", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}});

    // The fill object is named before its RectTransform exists: the slider finds it later.
    auto* slider = static_cast<engine::Slider*>(
        Make(*bar, "Slider", {{"fillRect", "Bar/Fill"}, {"minValue", 0}, {"maxValue", 200}, {"value", 50}}));
    EXPECT_FLOAT_EQ(slider->Value(), 50);
    // 100 in a range of 0 to 200 is half, so the fill covers half of the 760 wide bar: 380.
    slider->SetValue(100);
    EXPECT_FLOAT_EQ(fill->GetComponent<engine::RectTransform>()->CanvasRect().width, 380);
}

TEST_F(UiRegistry, BadValuesNameTheFieldAndLeaveNothing) {
    struct Case { const char* type; json fields; const char* message; };
    const Case cases[] = {
        {"RectTransform", {{"pivot", {1}}}, "RectTransform.pivot: expected [x, y], got [1]"},
        {"Text", {{"fontSize", 0}}, "Text.fontSize: font size must be at least 1, got 0"},
        {"Text", {{"alignment", "Middle"}}, "Text.alignment: expected one of UpperLeft"},
        {"Image", {{"color", "#12345"}}, "Image.color: expected a colour"},
        {"Image", {{"color", "#GG0000"}}, "Image.color: expected a colour"},
        {"Canvas", {{"size", {0, 10}}}, "Canvas.size: canvas size must be positive"},
        {"Slider", {{"fillRect", "Missing"}}, "Slider.fillRect: no object \"Missing\" in the template"},
        {"Button", {{"interactable", 1}}, "Button.interactable: expected true or false, got 1"},
    };
    for (const Case& c : cases) {
        // Only std::invalid_argument is caught, so another exception type fails the test.
        // ADD_FAILURE is not fatal, and the remaining cases still run.
        try {
            Make(*root, c.type, c.fields);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument& e) {
            // rfind with position 0 can match only at the start, which makes this a prefix check.
            // Long tails, such as the list of accepted alignments, stay free to change.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    // Checked once after the loop: a component left behind by one of the failed calls would still
    // be attached and raise the count.
    EXPECT_EQ(root->Components().size(), 1u) << "only the Transform";
}

}  // namespace
