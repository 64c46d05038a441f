// Deep copies of live objects through the component descriptions.
#include <gtest/gtest.h>

#include "engine/core/Cloner.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "testkit/EngineFixture.h"

namespace {

// Counts its wake-ups and sees whether its sibling's fields were in place.
class Probe : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "Probe"; }
    // Reads the Text on the same object at the moment of waking. A copy that woke before its
    // fields were filled in would record something other than "HP".
    void OnCreate() override {
        ++created;
        auto* t = GetSceneObject()->GetComponent<engine::Text>();
        // With no Text beside it the probe records an empty string, so the test fails on a
        // comparison and not on a null pointer.
        textWhenCreated = t ? t->GetText() : "";
    }
    int created = 0;
    std::string textWhenCreated;
};

class Clone : public testkit::EngineFixture {
protected:
    // Builds the tree that both tests copy: Bar carries a Text, a Probe and two sliders, and has
    // the children Fill and Label. Outside is a separate root, there only to be referred to.
    Clone() {
        engine::RegisterUiComponents(world.Components());
        // Copying works from component descriptions, and Probe is the test's own type, so it is
        // described here beside the UI components.
        world.Components().Add(engine::Describe<Probe, engine::Behaviour>("Probe"));
        outside = world.CreateSceneObject("Outside");
        outsideRect = outside->AddComponent<engine::RectTransform>();
        source = world.CreateSceneObject("Bar");
        source->GetTransform()->localPosition = {1, 2, 3};
        source->SetLayer(5);
        auto* text = source->AddComponent<engine::Text>();
        text->SetText("HP");
        text->color = {1, 0, 0, 0.5f};
        text->fontSize = 30;
        source->AddComponent<Probe>();
        fill = world.CreateSceneObject("Fill", source->GetTransform());
        fill->AddComponent<engine::RectTransform>();
        auto* slider = source->AddComponent<engine::Slider>();
        // The maximum goes in first, so 4 already lies below the upper end of 10 when the value is
        // set.
        slider->SetMaxValue(10);
        slider->fillObject = fill;
        slider->SetValue(4);
        auto* label = world.CreateSceneObject("Label", source->GetTransform());
        label->SetActive(false);
        // A second component of the same type on one object. The copy must keep both, in this
        // order, for the indexed checks to hold.
        outsider = source->AddComponent<engine::Slider>();
        outsider->fillObject = outside;  // outside the copied tree: keeps pointing there
    }
    engine::SceneObject* outside;
    engine::RectTransform* outsideRect;
    engine::SceneObject* source;
    engine::SceneObject* fill;
    engine::Slider* outsider;
};

TEST_F(Clone, CopiesComponentsFieldsAndTheTreeWithInnerReferencesMoved) {
    engine::SceneObject* copy = engine::Cloner::Clone(*source);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    EXPECT_EQ(copy->Name(), "Bar");
    EXPECT_EQ(copy->Layer(), 5);
    EXPECT_EQ(copy->GetTransform()->localPosition, (engine::Vector3{1, 2, 3}));
    // No parent was passed, so the copy is a root of its own.
    EXPECT_EQ(copy->GetTransform()->Parent(), nullptr);

    auto* text = copy->GetComponent<engine::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text, source->GetComponent<engine::Text>());
    EXPECT_EQ(text->GetText(), "HP");
    EXPECT_EQ(text->color, (engine::Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(text->fontSize, 30);

    auto sliders = copy->GetComponents<engine::Slider>();
    ASSERT_EQ(sliders.size(), 2u);
    EXPECT_FLOAT_EQ(sliders[0]->MaxValue(), 10);
    EXPECT_FLOAT_EQ(sliders[0]->Value(), 4);
    engine::SceneObject* copiedFill = copy->GetTransform()->Find("Fill")->GetSceneObject();
    EXPECT_EQ(sliders[0]->fillObject.get(), copiedFill) << "a reference inside the tree names the copy";
    EXPECT_EQ(sliders[1]->fillObject.get(), outside) << "one outside keeps its target";

    engine::Transform* label = copy->GetTransform()->Find("Label");
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->GetSceneObject()->ActiveSelf());
    // Fill and Label, and nothing else: the reference to Outside must not pull that object into
    // the copy.
    EXPECT_EQ(copy->GetTransform()->ChildCount(), 2u);

    // The copy wakes once, whole.
    auto* probe = copy->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    // The copy's counter starts at 0 and one OnCreate makes it 1; a second wake-up would show as
    // 2.
    EXPECT_EQ(probe->created, 1);
    EXPECT_EQ(probe->textWhenCreated, "HP");
}

TEST_F(Clone, PlacementIsLocalUnderTheParentOrKeptInTheWorld) {
    engine::SceneObject* holder = world.CreateSceneObject("Holder");
    holder->GetTransform()->localPosition = {10, 0, 0};
    holder->GetTransform()->localScale = {2, 2, 2};
    // Without the third argument the local position is carried over as it is. Under this holder
    // (1, 2, 3) then lands at (10 + 2 * 1, 2 * 2, 2 * 3) = (12, 4, 6) in the world.
    engine::SceneObject* local = engine::Cloner::Clone(*source, holder->GetTransform());
    EXPECT_EQ(local->GetTransform()->Parent(), holder->GetTransform());
    EXPECT_EQ(local->GetTransform()->localPosition, (engine::Vector3{1, 2, 3}));

    // With true the world placement wins, so the local values must undo the holder: position ((1 -
    // 10) / 2, 2 / 2, 3 / 2) = (-4.5, 1, 1.5) and scale 0.5. The trip through the parent and back
    // is why the checks allow a tolerance.
    engine::SceneObject* kept = engine::Cloner::Clone(*source, holder->GetTransform(), true);
    engine::Vector3 p = kept->GetTransform()->Position();
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    EXPECT_NEAR(p.z, 3, 1e-5);
    EXPECT_NEAR(kept->GetTransform()->LossyScale().x, 1, 1e-6);

    // No frame runs between the two calls. A source that has already been handed to Destroy gives
    // null, not a copy.
    engine::Destroy(source);
    EXPECT_EQ(engine::Cloner::Clone(*source), nullptr);
}

}  // namespace
