// Buttons, sliders and text metrics.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "testkit/EngineFixture.h"

namespace {

class Widgets : public testkit::EngineFixture {};

// Click reports whether the button was operable. It is refused when the button is not
// interactable, its object is inactive or the component is disabled. Each condition is restored
// before the next is tried, so every refusal has a single cause.
TEST_F(Widgets, ButtonCallsListenersOnlyWhenOperable) {
    auto* obj = world.CreateSceneObject("ok");
    auto* button = obj->AddComponent<engine::Button>();
    std::vector<int> calls;
    int first = button->onClick.AddListener([&] { calls.push_back(1); });
    button->onClick.AddListener([&] { calls.push_back(2); });

    EXPECT_TRUE(button->Click());
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    // Removal goes by the id that AddListener returned. From here on only listener 2 is left, and
    // the refused clicks add nothing, so the final list is 1, 2, 2.
    button->onClick.RemoveListener(first);
    button->interactable = false;
    EXPECT_FALSE(button->Click());
    button->interactable = true;
    obj->SetActive(false);
    EXPECT_FALSE(button->Click());
    obj->SetActive(true);
    button->SetEnabled(false);
    EXPECT_FALSE(button->Click());
    button->SetEnabled(true);
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

// An exception from one listener is logged and the next listener still runs. A listener added
// during a click is not called by that same click.
TEST_F(Widgets, ListenerThatThrowsOrEditsTheListDoesNotStopTheOthers) {
    auto* button = world.CreateSceneObject("b")->AddComponent<engine::Button>();
    int later = 0, added = 0;
    button->onClick.AddListener([] { throw std::runtime_error("broken screen"); });
    button->onClick.AddListener([&] {
        ++later;
        button->onClick.AddListener([&] { ++added; });  // joins from the next click on
    });
    button->Click();
    EXPECT_EQ(later, 1);
    EXPECT_EQ(added, 0);
    // Counted before the second click, which throws and logs the same message again.
    EXPECT_EQ(log.Count(engine::LogType::Exception, "broken screen"), 1);
    button->Click();
    EXPECT_EQ(added, 1);
}

TEST_F(Widgets, SliderClampsRoundsAndNotifiesOnChange) {
    auto* slider = world.CreateSceneObject("s")->AddComponent<engine::Slider>();
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    slider->SetMaxValue(20);
    // Raising the minimum moves the stored value from 0 to 10, and this counts as a change: it is
    // the first entry in seen.
    slider->SetMinValue(10);  // value 0 is clamped up to the new minimum

    struct Case { float in, stored; };
    // The order matters, since a notification depends on the value stored before. NaN falls back
    // to the minimum, which the -3 case has just stored, so it adds no entry.
    const Case cases[] = {{15.5f, 15.5f}, {25, 20}, {-3, 10}, {std::nanf(""), 10}, {12.25f, 12.25f}};
    for (const Case& c : cases) {
        slider->SetValue(c.in);
        EXPECT_FLOAT_EQ(slider->Value(), c.stored) << c.in;
    }
    // 10 (from the range), 15.5, 20, 10, (NaN -> 10: no change), 12.25
    EXPECT_EQ(seen, (std::vector<float>{10, 15.5f, 20, 10, 12.25f}));

    // Turning rounding on applies to the stored value at once: 12.25 becomes 12 and listeners are
    // told.
    slider->SetWholeNumbers(true);
    EXPECT_FLOAT_EQ(slider->Value(), 12);
    // Rounds to 19 like a normal set but leaves seen alone, so its last entry is still 12. The
    // normalized value is then (19 - 10) / (20 - 10) = 0.9.
    slider->SetValueWithoutNotify(18.6f);
    EXPECT_FLOAT_EQ(slider->Value(), 19);
    EXPECT_EQ(seen.back(), 12);
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.9f);
    slider->SetNormalizedValue(2);
    EXPECT_FLOAT_EQ(slider->Value(), 20);

    // Minimum and maximum are now both 10. Dividing by that zero span would give NaN, so the
    // normalized value is defined as 0.
    slider->SetMaxValue(10);  // empty range
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0);
}

TEST_F(Widgets, SliderStretchesItsFillRectangle) {
    auto* canvas = world.CreateSceneObject("canvas");
    canvas->AddComponent<engine::Canvas>()->SetSize({200, 20});
    canvas->AddComponent<engine::RectTransform>();
    auto* fillObj = world.CreateSceneObject("fill", canvas->GetTransform());
    auto* fill = fillObj->AddComponent<engine::RectTransform>();
    fill->Stretch();
    auto* slider = canvas->AddComponent<engine::Slider>();
    slider->fillObject = fillObj;

    slider->SetValue(0.25f);
    EXPECT_FLOAT_EQ(fill->CanvasRect().width, 50);
    // Filling from the right keeps the right edge fixed: at 0.75 the fill is 150 of 200 wide and
    // starts at 50.
    slider->direction = engine::Slider::Direction::RightToLeft;
    slider->SetValue(0.75f);
    EXPECT_FLOAT_EQ(fill->CanvasRect().x, 50);
    EXPECT_FLOAT_EQ(fill->CanvasRect().width, 150);
}

// A narrow character takes half the font size and a wide one the full size. At size 10, "abcd" is
// 4 * 5 = 20 and four CJK characters are 4 * 10 = 40.
TEST_F(Widgets, TextMetricsCountWideCharactersAndLines) {
    struct Case { const char* text; float width; int lines; };
    const Case cases[] = {
        {"", 0, 0},
        {"abcd", 20, 1},             // 4 narrow at size 10
        {"平均帧率", 40, 1},          // 4 wide
        {"ab\nabcdef", 30, 2},       // widest line wins
        {"\xE5\xB9", 10, 1},         // truncated sequence: two narrow replacement characters
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(engine::Text::MeasureWidth(c.text, 10), c.width) << c.text;
        EXPECT_EQ(engine::Text::LineCount(c.text), c.lines) << c.text;
    }
    auto* text = world.CreateSceneObject("t")->AddComponent<engine::Text>();
    text->fontSize = 20;
    text->lineSpacing = 1.5f;
    // Two lines of 20 at a spacing of 1.5 give 60.
    text->SetText("a\nb");
    EXPECT_FLOAT_EQ(text->PreferredHeight(), 60);

    auto* image = world.CreateSceneObject("i")->AddComponent<engine::Image>();
    image->SetFillAmount(1.5f);
    EXPECT_FLOAT_EQ(image->FillAmount(), 1);
    // NaN needs its own case: it compares false with both limits, so an ordinary clamp would let
    // it through.
    image->SetFillAmount(std::nanf(""));
    EXPECT_FLOAT_EQ(image->FillAmount(), 0);
}

}  // namespace
