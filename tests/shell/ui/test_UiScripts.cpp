// Scripts driving the UI components through their bindings.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "../script/ScriptFixture.h"
#include "bind/LuaException.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "testkit/TempDir.h"

namespace {

// Each test builds its objects in C++, runs a Lua chunk against them, then checks both sides: the
// C++ component to show that a script write arrived, and Lua globals, read with Global, to show
// what the script saw. Values that a chunk must hand back are therefore assigned without local.
class UiScriptsTest : public ScriptFixture {
protected:
    // Registers the UI types before the test body runs, because scripts name them by string, as in
    // AddComponent("Text").
    UiScriptsTest() { engine::RegisterUiComponents(world.Components()); }

    // The message of the error the chunk raises ("" when it runs through).
    std::string ErrorOf(const std::string& code) {
        // Only LuaException becomes a return value; another exception type leaves the helper and
        // fails the test. An empty result contains none of the expected fragments, so a chunk that
        // wrongly succeeds fails the callers' find checks.
        try {
            Run(code);
        } catch (const bindings::LuaException& e) {
            return e.Message();
        }
        return "";
    }
};

TEST_F(UiScriptsTest, ScriptFindsOrBuildsATextAndSetsIt) {
    // Title sits under Panel, so the script's GetComponentInChildren call on Panel has to descend
    // to reach the Text.
    auto* panel = world.CreateSceneObject("Panel");
    auto* title = world.CreateSceneObject("Title");
    title->GetTransform()->SetParent(panel->GetTransform());
    auto* existing = title->AddComponent<engine::Text>();

    // rawequal bypasses any __eq metamethod, so sameAsGraphic holds only if looking the component
    // up as Text and as its base Graphic yields the very same Lua object. The colour table leaves
    // out a on purpose.
    Run(R"(
        local t = SceneObject.Find("Panel"):GetComponentInChildren("Text")
        t.text = "Welcome"
        t.fontSize = 22
        t.alignment = TextAnchor.MiddleCenter
        t.color = { r = 1, g = 0.5, b = 0 }
        sameAsGraphic = rawequal(t, SceneObject.Find("Panel/Title"):GetComponent("Graphic"))
        readBack = t.text .. " " .. t.fontSize .. " " .. t.color.a

        local built = SceneObject.New("Built"):AddComponent("Text")
        built.text = "made by a script"
        builtIsText = built.sceneObject:GetComponent("Text") ~= nil
        missing = SceneObject.Find("Panel"):GetComponent("Slider") == nil
    )");
    EXPECT_EQ(existing->GetText(), "Welcome");
    EXPECT_EQ(existing->fontSize, 22);
    EXPECT_EQ(existing->alignment, engine::TextAnchor::MiddleCenter);
    // The missing alpha is filled in as 1, which is also the last number in readBack.
    EXPECT_EQ(existing->color, (engine::Color{1, 0.5f, 0, 1}));
    EXPECT_TRUE(Global<bool>("sameAsGraphic"));
    EXPECT_EQ(Global<std::string>("readBack"), "Welcome 22 1");
    auto* built = world.Find("Built");
    // ASSERT stops the test here, since the lines below dereference the pointer.
    ASSERT_NE(built, nullptr);
    ASSERT_NE(built->GetComponent<engine::Text>(), nullptr);
    EXPECT_EQ(built->GetComponent<engine::Text>()->GetText(), "made by a script");
    EXPECT_TRUE(Global<bool>("builtIsText"));
    EXPECT_TRUE(Global<bool>("missing"));
}

TEST_F(UiScriptsTest, BadValuesAreRefusedWithTheValueNamed) {
    auto* o = world.CreateSceneObject("Label");
    auto* text = o->AddComponent<engine::Text>();
    o->AddComponent<engine::Canvas>();
    // Leaves label and canvas as globals, because the chunks in the table run separately and share
    // nothing but global state.
    Run("label = SceneObject.Find('Label'):GetComponent('Text'); canvas = label.sceneObject:GetComponent('Canvas')");
    struct Case {
        const char* code;
        const char* error;
    };
    // Each error is a fragment that must occur in the message, not the whole text. The third row
    // shows that b is required in a colour, unlike a, which may be left out.
    const Case cases[] = {
        {"label.fontSize = 0", "font size must be at least 1, got 0"},
        {"label.alignment = 9", "bad alignment value 9 (0..8 expected)"},
        {"label.color = { r = 1, g = 1 }", "colour with number field 'b' expected"},
        {"label.color = 'red'", "colour"},
        {"canvas.size = Vector2.New(0, 600)", "canvas size must be positive"},
        {"label.sceneObject:AddComponent('Widget')", "no component type named 'Widget'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The second ErrorOf call runs only when the check fails, to print the actual message, so
        // a passing row executes its chunk once.
        EXPECT_NE(ErrorOf(c.code).find(c.error), std::string::npos) << ErrorOf(c.code);
    }
    // Nothing in this test sets these properties successfully, so they must still hold their
    // defaults: a refused value may not be stored first and reported afterwards.
    EXPECT_EQ(text->fontSize, 14);
    EXPECT_EQ(text->alignment, engine::TextAnchor::UpperLeft);
    EXPECT_EQ(text->color, engine::Color::White());
    EXPECT_EQ(o->GetComponent<engine::Canvas>()->Size(), (engine::Vector2{1280, 720}));
}

TEST_F(UiScriptsTest, ButtonListenersAreAddedCalledAndRemovedByFunction) {
    auto* button = world.CreateSceneObject("Ok")->AddComponent<engine::Button>();
    // onA is added twice with onB between, which makes both duplicates and call order visible in
    // one string. Seen returns the recorded letters and empties the list, so each later check
    // covers only the clicks since the previous one.
    Run(R"(
        clicks = {}
        button = SceneObject.Find("Ok"):GetComponent("Button")
        onA = function() clicks[#clicks + 1] = "a" end
        onB = function() clicks[#clicks + 1] = "b" end
        button.onClick:AddListener(onA)
        button.onClick:AddListener(onB)
        button.onClick:AddListener(onA)
        function Seen() local s = table.concat(clicks, ""); clicks = {}; return s end
    )");
    EXPECT_TRUE(button->Click());  // as the pointer system presses it
    // Listeners run in the order they were added, and a function added twice is called twice: a,
    // b, a.
    EXPECT_EQ(lua->Invoke<std::string>("Seen", true), "aba");

    // One RemoveListener call drops both entries of onA, so the second call finds nothing and
    // returns false, and the click reaches onB alone.
    Run("removed = button.onClick:RemoveListener(onA); again = button.onClick:RemoveListener(onA) == false; button:Click()");
    EXPECT_TRUE(Global<bool>("removed"));
    EXPECT_TRUE(Global<bool>("again"));
    EXPECT_EQ(lua->Invoke<std::string>("Seen", true), "b");

    // A button that is not interactable reports the refusal by returning false from Click and
    // calls no listener.
    Run("button.interactable = false; refused = button:Click() == false");
    EXPECT_TRUE(Global<bool>("refused"));
    EXPECT_EQ(lua->Invoke<std::string>("Seen", true), "");

    // The button is made interactable again first; otherwise the silent click below would prove
    // nothing about RemoveAllListeners.
    Run("button.interactable = true; button.onClick:RemoveAllListeners(); count = button.onClick.listenerCount");
    EXPECT_EQ(Global<int>("count"), 0);
    button->Click();
    EXPECT_EQ(lua->Invoke<std::string>("Seen", true), "");
    EXPECT_NE(ErrorOf("button.onClick:AddListener(nil)").find("AddListener expects a function"), std::string::npos);
}

TEST_F(UiScriptsTest, AFailingListenerIsLoggedAndTheOthersStillRun) {
    auto* button = world.CreateSceneObject("Ok")->AddComponent<engine::Button>();
    // The failing listener is added first, so after becomes true only if the event carries on past
    // the error.
    Run(R"(
        local b = SceneObject.Find("Ok"):GetComponent("Button")
        b.onClick:AddListener(function() error("broken screen") end)
        b.onClick:AddListener(function() after = true end)
    )");
    button->Click();
    EXPECT_TRUE(Global<bool>("after"));
    // The Lua error does not come out of Click; it ends up in the log as exactly one Exception
    // entry.
    EXPECT_EQ(log.Count(engine::LogType::Exception, "broken screen"), 1);
}

TEST_F(UiScriptsTest, SliderClampsScriptValuesAndReportsRealChanges) {
    auto* slider = world.CreateSceneObject("Volume")->AddComponent<engine::Slider>();
    // The range is set before the listener is added, so changes starts empty. Set returns the
    // value read back after the write, and Changes returns the recorded values and clears them.
    Run(R"(
        changes = {}
        slider = SceneObject.Find("Volume"):GetComponent("Slider")
        slider.minValue = 0
        slider.maxValue = 10
        slider.onValueChanged:AddListener(function(v) changes[#changes + 1] = v end)
        function Set(v) slider.value = v; return slider.value end
        function Changes() local s = table.concat(changes, ","); changes = {}; return s end
    )");
    // For each row: the value the script writes, whether wholeNumbers is on, the value that must
    // be stored, and the comma-joined list of values the listener heard.
    struct Case {
        float set;
        bool whole;
        float stored;
        const char* heard;
    };
    // The rows share one slider, so their order matters. 15 is clamped to 10 and heard; writing 10
    // next changes nothing and stays silent. With whole numbers on, 2.6 is stored as 3 and heard,
    // while 3.2 also rounds to the stored 3 and is not.
    const Case cases[] = {
        {4.5f, false, 4.5f, "4.5"}, {15, false, 10, "10"},  {10, false, 10, ""},
        {-3, false, 0, "0"},        {2.6f, true, 3, "3"},   {3.2f, true, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Run(std::string("slider.wholeNumbers = ") + (c.whole ? "true" : "false"));
        // Throws away whatever switching wholeNumbers may have reported, so that heard covers the
        // Set call alone.
        lua->Invoke<std::string>("Changes", true);
        EXPECT_FLOAT_EQ(lua->Invoke<float>("Set", true, c.set), c.stored);
        EXPECT_FLOAT_EQ(slider->Value(), c.stored);
        EXPECT_EQ(lua->Invoke<std::string>("Changes", true), c.heard);
    }
    // The last row left the value at 3. Lowering the maximum to 2 pulls it down to 2, and the
    // listener hears that even though no script wrote value.
    Run("slider.maxValue = 2");  // the range shrinks under the value
    EXPECT_FLOAT_EQ(slider->Value(), 2);
    EXPECT_EQ(lua->Invoke<std::string>("Changes", true), "2");
}

TEST_F(UiScriptsTest, ListenersOutliveNeitherTheirStateNorTheMainThread) {
    auto* button = world.CreateSceneObject("Ok")->AddComponent<engine::Button>();
    Run("SceneObject.Find('Ok'):GetComponent('Button').onClick:AddListener(function() heard = (heard or 0) + 1 end)");
    // join makes the click finish before the checks. The listener must not enter Lua from another
    // thread: it is skipped with one logged error, heard is never assigned, and the unset global
    // reads as 0.
    std::thread([button] { button->Click(); }).join();
    EXPECT_EQ(Global<int>("heard"), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error, "off the main thread"), 1);
    // The same listener works again from the main thread, so the refused call did not remove it.
    button->Click();
    EXPECT_EQ(Global<int>("heard"), 1);

    // The button belongs to the world and outlives the Lua state, so its event can still fire once
    // the functions it refers to are gone.
    lua->DestroyLua();
    EXPECT_TRUE(button->Click());  // the listener is still listed but calls nothing
    EXPECT_EQ(log.Count(engine::LogType::Exception), 0);
}

TEST_F(UiScriptsTest, TheEventOfADestroyedWidgetRaises) {
    auto* button = world.CreateSceneObject("Ok")->AddComponent<engine::Button>();
    // Keeps only the event object in a global, so the script still holds it after the button is
    // destroyed.
    Run("event = SceneObject.Find('Ok'):GetComponent('Button').onClick");
    engine::Destroy(button);
    EXPECT_NE(ErrorOf("event:AddListener(function() end)").find("destroyed widget"), std::string::npos);
}

TEST_F(UiScriptsTest, RectLayoutFromScriptsResolvesOnTheCanvas) {
    auto* root = world.CreateSceneObject("Root");
    root->AddComponent<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    auto* bar = world.CreateSceneObject("Bar");
    bar->GetTransform()->SetParent(root->GetTransform());
    auto* rect = bar->AddComponent<engine::RectTransform>();
    // The anchors span the top edge of the 800 by 600 canvas, from x 0 to 800 at y 600. The
    // offsets move the corners to (10, 550) and (790, 600), giving a rect at 10, 550 that is 780
    // wide and 50 high. %g prints whole numbers without decimals.
    Run(R"(
        SceneObject.Find("Root"):GetComponent("Canvas").size = Vector2.New(800, 600)
        local r = SceneObject.Find("Root/Bar"):GetComponent("RectTransform")
        r.anchorMin = Vector2.New(0, 1)
        r.anchorMax = Vector2.New(1, 1)
        r.pivot = Vector2.New(0.5, 1)
        r:SetOffsets(Vector2.New(10, -50), Vector2.New(-10, 0))
        local c = r.canvasRect
        placed = string.format("%g %g %g %g", c.x, c.y, c.width, c.height)
        offsetMin = r.offsetMin.x .. "," .. r.offsetMin.y
    )");
    EXPECT_EQ(rect->CanvasRect(), (engine::Rect{10, 550, 780, 50}));
    EXPECT_EQ(Global<std::string>("placed"), "10 550 780 50");
    EXPECT_EQ(Global<std::string>("offsetMin"), "10,-50");
}

TEST_F(UiScriptsTest, ImageAndSwitchesReachTheComponents) {
    auto* o = world.CreateSceneObject("Icon");
    auto* image = o->AddComponent<engine::Image>();
    // fillAmount is tried once outside its range, where 1.5 must read back as 1, and once inside
    // it. Disabling the image must also turn isVisible false.
    Run(R"(
        local img = SceneObject.Find("Icon"):GetComponent("Image")
        img.sprite = "icons/coin"
        img.type = ImageType.Filled
        img.fillAmount = 1.5
        high = img.fillAmount
        img.fillAmount = 0.25
        img.enabled = false
        hidden = img.isVisible == false
    )");
    EXPECT_EQ(image->sprite, "icons/coin");
    EXPECT_EQ(image->type, engine::Image::Type::Filled);
    EXPECT_FLOAT_EQ(Global<float>("high"), 1);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.25f);
    EXPECT_FALSE(image->Enabled());
    EXPECT_TRUE(Global<bool>("hidden"));
}

TEST_F(UiScriptsTest, RichTextFromScriptsGivesVisibleTextLinksAndMetrics) {
    auto* rich = world.CreateSceneObject("Notice")->AddComponent<engine::RichText>();
    // Link positions count visible characters, not markup: "Read the " takes indexes 0 to 8, so
    // the link starts at 9 with length 5. LinkAt(0) falls on plain text and gives nil. The links
    // array is indexed from 0, unlike a Lua table.
    Run(R"(
        local r = SceneObject.Find("Notice"):GetComponent("RichText")
        r.fontSize = 10
        r.text = "<b>Read</b> the <a href=rules>rules</a>"
        visible = r.visibleText
        width = r.preferredWidth
        local links = r.links
        linkCount = links.Length
        first = links[0].href .. "@" .. links[0].start .. "+" .. links[0].length
        hit = r:LinkAt(9).href
        miss = r:LinkAt(0) == nil
        isGraphic = rawequal(r, SceneObject.Find("Notice"):GetComponent("Graphic"))
    )");
    EXPECT_EQ(rich->GetText(), "<b>Read</b> the <a href=rules>rules</a>");
    EXPECT_EQ(Global<std::string>("visible"), "Read the rules");
    // The tags take no width: 14 visible characters at 5 units each, at font size 10, make 70.
    EXPECT_FLOAT_EQ(Global<float>("width"), 14 * 5.0f);
    EXPECT_EQ(Global<int>("linkCount"), 1);
    EXPECT_EQ(Global<std::string>("first"), "rules@9+5");
    EXPECT_EQ(Global<std::string>("hit"), "rules");
    EXPECT_TRUE(Global<bool>("miss"));
    EXPECT_TRUE(Global<bool>("isGraphic"));
    EXPECT_NE(ErrorOf("SceneObject.Find('Notice'):GetComponent('RichText').fontSize = 0").find("at least 1"),
              std::string::npos);
}

// The sample game's view helper puts screen texts on Text components.
TEST_F(UiScriptsTest, SampleViewSetsTheChildsTextAndNamesAChildWithout) {
    // Loads the sample's real scripts from the source tree, so a change to View.lua or its log
    // texts can break this test.
    const std::string sample = std::string(CELLARS_SOURCE_DIR) + "/content/sample/v1/raw/Lua64/";
    for (const char* file : {"game/class.lua", "game/Log.lua", "ui/View.lua"})
        Script(file, testkit::ReadFile(sample + file));
    // Three situations for SetText: Title has a Text component, Plain exists without one, and
    // Missing is no child at all.
    auto* screen = world.CreateSceneObject("Screen");
    auto* title = world.CreateSceneObject("Title", screen->GetTransform())->AddComponent<engine::Text>();
    world.CreateSceneObject("Plain", screen->GetTransform());
    // The second argument goes to the component, while the optional third is the text that gets
    // logged, as the [screen] line checked below shows.
    Run(R"(
        require "game.class"; require "game.Log"; require "ui.View"
        local view = View.new("Demo", SceneObject.Find("Screen"))
        view:SetText("Title", "Hello there", "Hello")
        view:SetText("Plain", "lost")
        view:SetText("Missing", "lost")
    )");
    EXPECT_EQ(title->GetText(), "Hello there");
    EXPECT_EQ(log.Count(engine::LogType::Info, "[screen] Demo/Title: Hello"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Demo/Plain has no Text component"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Demo has no child Missing"), 1);
    // The two failing calls name the child in their errors but do not repeat the text they could
    // not place.
    EXPECT_FALSE(log.Contains("lost"));
}

}  // namespace
