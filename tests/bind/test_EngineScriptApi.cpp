// The engine's script interface as a game script meets it: building a screen
// from a template, transforms, value types, destroyed objects, Time, Screen
// and Application.
#include <gtest/gtest.h>

#include <memory>

#include "bind/LuaException.h"
#include "bind/LuaState.h"
#include "bind/engine/EngineBindings.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "testkit/EngineFixture.h"

namespace {

using nlohmann::json;

// Runs scripts against the bound engine the way a game would and checks the results from both
// sides. The fixture registers the UI components, binds the engine and defines comparison helpers
// in Lua, which raise an error and so fail the running chunk. Tests then set up objects, run a
// script that leaves its findings in globals, and compare those globals or the engine objects with
// worked-out values. They cover screen layout, transforms, value types, destroyed objects, input,
// time, screen and application calls.
class EngineScriptApi : public testkit::EngineFixture {
protected:
    // UI components must be registered before a template or a script can create "RectTransform" or
    // "Text". near allows a difference of 1e-4 and raises with level 2, which puts the blame on
    // the calling line. nearV treats a missing z as 0, so it also takes two-component vectors.
    EngineScriptApi() {
        engine::RegisterUiComponents(world.Components());
        bindings::BindEngine(state.L(), world);
        // Fails the chunk with the message of the first check that does not hold.
        state.DoString(R"(
            function near(a, b, what) if math.abs(a - b) > 1e-4 then error(what .. ": " .. a .. " ~= " .. b, 2) end end
            function nearV(a, b, what) near(a.x, b.x, what .. ".x"); near(a.y, b.y, what .. ".y"); near(a.z or 0, b.z or 0, what .. ".z") end
        )");
    }
    bindings::LuaState state;
};

TEST_F(EngineScriptApi, ScriptBuildsAScreenFromATemplateAndReadsTheRectBack) {
    engine::SceneObject* canvas = world.CreateSceneObject("Canvas");
    // The layout numbers checked below depend on this size.
    canvas->AddComponent<engine::Canvas>()->SetSize({800, 600});
    canvas->AddComponent<engine::RectTransform>();
    // The template gives the panel a size but no anchors, and its title neither, so the script has
    // to place the title itself.
    auto panel = std::make_shared<engine::ObjectTemplate>(
        "panel.prefab",
        json{{"name", "Panel"},
             {"components", json::array({{{"type", "RectTransform"}, {"fields", {{"sizeDelta", {400, 300}}}}}})},
             {"children", json::array({{{"name", "Title"},
                                        {"components", json::array({{{"type", "RectTransform"}},
                                                                     {{"type", "Text"}, {"fields", {{"text", "Hi"}}}}})}}})}});
    state["panelTemplate"] = panel;
    // The title's rectangle is 380 x 150, so its corners lie 190 and 75 from its centre; the
    // panel's local position then shifts them by (10, 20). canvasRect does not include that shift:
    // its x of 210 is the panel's 200 plus the 10 inset. GetWorldCorners counts from 0, with
    // lower-left at 0 and upper-right at 2.
    state.DoString(R"(
        local canvas = SceneObject.Find("Canvas")
        local panel = SceneObject.Clone(panelTemplate, canvas.transform)
        panel.transform.localPosition = Vector3.New(10, 20, 0)
        local title = panel.transform:Find("Title")
        local rt = title.sceneObject:GetComponent("RectTransform")
        rt.anchorMin = Vector2.New(0, 0.5)
        rt.anchorMax = Vector2.New(1, 1)
        rt.sizeDelta = Vector2.New(-20, 0)
        local r = rt.canvasRect
        rect = { r.x, r.y, r.width, r.height }
        text = title.sceneObject:GetComponent("Text").text
        local corners = rt:GetWorldCorners()     -- the local rectangle through the title's transform
        nearV(corners[0], Vector3.New(-190 + 10, -75 + 20, 0), "lower-left")
        nearV(corners[2], Vector3.New(190 + 10, 75 + 20, 0), "upper-right")
        parentIsCanvas = panel.transform.parent == canvas.transform
        count = canvas.transform.childCount
    )");
    // Panel: 400 x 300 centred in 800 x 600 -> (200, 150); Title: the upper
    // half of it, 10 in from each side.
    EXPECT_EQ(state["rect"].As<bindings::LuaTable>().Get<float>(1), 210);
    // y grows upwards: the panel starts at 150, and the upper half of its 300 height begins
    // another 150 above that.
    EXPECT_EQ(state["rect"].As<bindings::LuaTable>().Get<float>(2), 300);
    // The anchors span the full panel width of 400 and sizeDelta takes 20 off.
    EXPECT_EQ(state["rect"].As<bindings::LuaTable>().Get<float>(3), 380);
    EXPECT_EQ(state["rect"].As<bindings::LuaTable>().Get<float>(4), 150);
    EXPECT_EQ(state["text"].As<std::string>(), "Hi");
    EXPECT_TRUE(state["parentIsCanvas"].As<bool>());
    EXPECT_EQ(state["count"].As<int>(), 1);
    EXPECT_EQ(world.Find("Canvas/Panel")->GetTransform()->localPosition, (engine::Vector3{10, 20, 0}));
}

TEST_F(EngineScriptApi, TransformsReparentConvertAndOrderSiblings) {
    // Parent A sits at (10, 0, 0), scaled by 2 and turned 90 degrees about y. The point (1, 0, 0)
    // becomes (2, 0, 0), then (0, 0, -2), and ends at (10, 0, -2). B is attached with true and
    // keeps its world placement, so its local values must absorb A's scale and rotation. C is
    // attached without it and keeps local zero, which puts it at A's position.
    state.DoString(R"(
        local a, b, c = SceneObject.New("A"), SceneObject.New("B"), SceneObject.New("C")
        local ta, tb, tc = a.transform, b.transform, c.transform
        ta.position = Vector3.New(10, 0, 0)
        ta.localScale = Vector3.New(2, 2, 2)
        ta.localEulerAngles = Vector3.New(0, 90, 0)
        nearV(ta.localEulerAngles, Vector3.New(0, 90, 0), "euler round trip")
        tb.position = Vector3.New(1, 2, 3)
        tb:SetParent(ta, true)                     -- keeps its world placement
        nearV(tb.position, Vector3.New(1, 2, 3), "kept position")
        nearV(tb.lossyScale, Vector3.New(1, 1, 1), "kept scale")
        nearV(tb.eulerAngles, Vector3.New(0, 0, 0), "kept rotation")
        tc:SetParent(ta)                           -- keeps its local placement
        nearV(tc.position, Vector3.New(10, 0, 0), "local placement")

        local p = Vector3.New(1, 0, 0)
        local w = ta:TransformPoint(p)
        nearV(w, Vector3.New(10, 0, -2), "rotated and scaled point")
        nearV(ta:InverseTransformPoint(w), p, "back to local")
        nearV(ta.localToWorldMatrix:MultiplyPoint(p), w, "matrix agrees")
        nearV(ta.worldToLocalMatrix:MultiplyPoint(w), p, "inverse matrix agrees")

        order = {}
        tc:SetAsFirstSibling()
        for i = 0, ta.childCount - 1 do order[#order + 1] = ta:GetChild(i).sceneObject.name end
        order = table.concat(order, ",")
        index = tb.siblingIndex
        ok, err = pcall(function() return ta:GetChild(5) end)
    )");
    // B was attached first, but SetAsFirstSibling moves C ahead of it. Sibling indexes start at 0,
    // so B ends at 1.
    EXPECT_EQ(state["order"].As<std::string>(), "C,B");
    EXPECT_EQ(state["index"].As<int>(), 1);
    EXPECT_NE(state["err"].As<std::string>().find("child index 5 out of range (2 children)"), std::string::npos);
}

TEST_F(EngineScriptApi, ValueTypesComputeInScriptAndCrossToTheHost) {
    engine::SceneObject* o = world.CreateSceneObject("O");
    // Lerp with a factor of 2 stops at the end value, and a quaternion times its inverse must give
    // w = 1. The last part sends values to the host and back: a plain table with x, y and z is
    // accepted as a position, and what returns carries the script type's metatable, so + and
    // tostring work on it.
    state.DoString(R"(
        local v = Vector3.New(1, 2, 3) + Vector3.New(1, 0, 0) * 2
        nearV(v, Vector3.New(3, 2, 3), "add and scale")
        near(Vector3.Distance(Vector3.New(0, 0, 0), Vector3.New(3, 4, 0)), 5, "distance")
        nearV(Vector3.Lerp(Vector3.New(0, 0, 0), Vector3.New(10, 0, 0), 2), Vector3.New(10, 0, 0), "lerp clamps")
        nearV(Vector3.Cross(Vector3.right(), Vector3.up()), Vector3.forward(), "cross")
        near(Vector2.New(3, 4):Magnitude(), 5, "magnitude")
        local q = Quaternion.Euler(30, 45, 60)
        nearV(q:EulerAngles(), Vector3.New(30, 45, 60), "euler")
        local i = q * Quaternion.Inverse(q)
        near(i.w, 1, "q * q^-1")
        nearV(Quaternion.AngleAxis(90, Vector3.up()) * Vector3.forward(), Vector3.right(), "rotate a vector")
        local m = Matrix4x4.TRS(Vector3.New(1, 2, 3), q, Vector3.New(2, 2, 2))
        nearV((m * m:Inverse()):MultiplyPoint(Vector3.New(5, 6, 7)), Vector3.New(5, 6, 7), "matrix inverse")
        local c = Color.Lerp(Color.black(), Color.white(), 0.5)
        near(c.g, 0.5, "colour lerp")
        -- a host value arrives with its type's metatable; any table with the fields goes back
        local t = SceneObject.Find("O").transform
        t.localRotation = q
        t.localPosition = { x = 1, y = 2, z = 3 }
        sum = tostring(t.localPosition + Vector3.New(1, 1, 1))
        sameType = getmetatable(t.localRotation) == Quaternion
    )");
    EXPECT_EQ(state["sum"].As<std::string>(), "(2.00, 3.00, 4.00)");
    EXPECT_TRUE(state["sameType"].As<bool>());
    // Converts the stored rotation with the engine's own code, so an error in how the quaternion
    // crossed over is not hidden by the script's EulerAngles. The tolerance is wider than in the
    // script checks.
    engine::Vector3 e = o->GetTransform()->localRotation.ToEuler();
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 45, 1e-3);
    EXPECT_NEAR(e.z, 60, 1e-3);
}

TEST_F(EngineScriptApi, DestroyedObjectsAreRefusedOnEveryPath) {
    // The variables are globals because later chunks use them. The component and the transform are
    // fetched before the destruction, to check that handles to the parts of an object are refused
    // along with the object itself.
    state.DoString(R"(
        obj = SceneObject.New("Gone")
        text = obj:AddComponent("Text")
        tr = obj.transform
        later = SceneObject.New("Later")
        SceneObject.Destroy(later, 0.5)
        SceneObject.Destroy(obj)
    )");
    RunFrames(1);
    // Reads begin with return because a bare expression such as obj.name is not a valid Lua
    // statement. Writes, method calls and cloning are covered as well as reads.
    const char* paths[] = {"return obj.name", "return text.text", "text.text = 'x'", "return tr.position",
                           "tr.localPosition = Vector3.New()", "return obj:GetComponent('Text')",
                           "return SceneObject.Clone(obj)", "return obj.transform"};
    for (const char* code : paths) {
        SCOPED_TRACE(code);
        try {
            state.DoString(code);
            // Reached just when the chunk ran without an error. The failure is not fatal, so the
            // remaining paths are still tried.
            ADD_FAILURE() << "no error";
        } catch (const bindings::LuaException& e) {
            EXPECT_NE(e.Message().find("attempt to use a destroyed"), std::string::npos) << e.Message();
        }
    }
    EXPECT_EQ(world.Find("Gone"), nullptr);
    EXPECT_NE(world.Find("Later"), nullptr) << "not before its delay";
    // One frame was too short for the 0.5 delay; forty more must carry the clock past it.
    RunFrames(40);
    EXPECT_EQ(world.Find("Later"), nullptr);
}

TEST_F(EngineScriptApi, InputAnswersScriptsForTheFrame) {
    using Kind = engine::InputEvent::Kind;
    // The events are queued before the frame runs, and the script reads the state they produce in
    // that frame.
    auto& input = engine::Input::Of(world);
    input.Queue(engine::InputEvent::Touch(Kind::TouchDown, 2, {100, 50}));
    input.Queue(engine::InputEvent::Mouse(Kind::MouseDown, {7, 8}, 0));
    input.Queue(engine::InputEvent::Key(Kind::KeyDown, "escape"));
    input.Queue(engine::InputEvent::Typed("abc"));
    RunFrames(1);
    // GetTouch takes a position in the list, not a finger id: index 0 returns the touch of finger
    // 2. With one touch present, index 1 is already out of range and raises. The mouse position
    // comes from the button event itself.
    state.DoString(R"(
        local t = Input.GetTouch(0)
        seen = table.concat({Input.touchCount, t.fingerId, t.position.x, tostring(t.phase == TouchPhase.Began),
                             Input.mousePosition.y, tostring(Input.GetMouseButtonDown(0)), tostring(Input.GetKeyDown("escape")),
                             Input.inputString}, " ")
        ok, err = pcall(Input.GetTouch, 1)
    )");
    EXPECT_EQ(state["seen"].As<std::string>(), "1 2 100 true 8 true true abc");
    EXPECT_NE(state["err"].As<std::string>().find("touch index 1 out of range (1 touches)"), std::string::npos);
}

TEST_F(EngineScriptApi, TimeScreenAndApplicationAnswerScripts) {
    engine::Screen::Of(world).SetSize(1080, 1920);
    // The area starts at y = 60 and is 1800 high, so it ends at 1860, inside the screen height of
    // 1920. Its acceptance is asserted because the script's reading of safeArea.y depends on it.
    ASSERT_TRUE(engine::Screen::Of(world).SetSafeArea({0, 60, 1080, 1800}));
    RunFrames(3);
    // Reads the frame count after exactly three frames, then writes the time scale so the host can
    // check it. The orientation is Portrait because the height exceeds the width.
    state.DoString(R"(
        frames = Time.frameCount
        Time.timeScale = 0.5
        screen = Screen.width .. "x" .. Screen.height .. " " .. Screen.orientation .. " " .. Screen.safeArea.y
        Application.OpenURL("https://example.org/help")
    )");
    EXPECT_EQ(state["frames"].As<int>(), 3);
    // 0.5 is exact in binary floating point, so comparing for equality is fine here.
    EXPECT_EQ(world.Time().timeScale, 0.5f);
    EXPECT_EQ(state["screen"].As<std::string>(), "1080x1920 Portrait 60");
    // A fatal check, since the next line indexes the first entry.
    ASSERT_EQ(world.GetApplication().OpenedURLs().size(), 1u);
    EXPECT_EQ(world.GetApplication().OpenedURLs()[0], "https://example.org/help");
    EXPECT_TRUE(log.Contains("Application.OpenURL: https://example.org/help"));
}

}  // namespace
