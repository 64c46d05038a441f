/*
 * Checks the component that fills a label with the text a Lua lookup returns for its id. The text
 * is fetched once when the component is created and again on each call of SetText. Objects are
 * therefore built inactive, given their id, and then activated, because creation reads the id
 * straight away. A plain text component is preferred over a rich one.
 */
#include "shell/script/UITextIdToString.h"

#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

namespace {

class UITextIdToStringTest : public ScriptFixture {
protected:
    engine::Text* Label(int textId) {
        auto* o = world.CreateSceneObject("label");
        // While the object is inactive, creation is held back; otherwise the component would read
        // its id before the next lines set it.
        o->SetActive(false);
        auto* text = o->AddComponent<engine::Text>();
        text->SetText("placeholder");
        o->AddComponent<UITextIdToString>()->textId = textId;
        o->SetActive(true);  // created: the text is set once
        return text;
    }
};

TEST_F(UITextIdToStringTest, FillsTheTextFromTheScriptsOnCreationAndOnRequest) {
    Run("LanModel = { GetTextByID = function(id) calls = (calls or 0) + 1; return 'text #' .. id end }");
    engine::Text* text = Label(12);
    EXPECT_EQ(text->GetText(), "text #12");
    auto* c = text->GetSceneObject()->GetComponent<UITextIdToString>();
    c->textId = 40;
    c->SetText();
    EXPECT_EQ(text->GetText(), "text #40");
    // One lookup at creation and one on request; changing the id alone triggers none.
    EXPECT_EQ(Global<int>("calls"), 2);
}

TEST_F(UITextIdToStringTest, IdZeroLeavesTheTextAloneAndAMissingLookupIsLogged) {
    EXPECT_EQ(Label(0)->GetText(), "placeholder");
    // Id 0 returns before the lookup, so the absence of LanModel goes unnoticed here.
    EXPECT_TRUE(log.Entries().empty());
    // With another id the failed lookup yields an empty string, which replaces the placeholder.
    EXPECT_EQ(Label(7)->GetText(), "");
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Lua function LanModel.GetTextByID not exists"), 1);

    auto* bare = world.CreateSceneObject("bare");  // no text component: nothing to fill
    bare->AddComponent<UITextIdToString>()->textId = 3;
    bare->GetComponent<UITextIdToString>()->SetText();
}

TEST_F(UITextIdToStringTest, PlainTextWinsAndRichTextServesWhenItIsTheOnlyOne) {
    Run("LanModel = { GetTextByID = function(id) return '<b>text #' .. id .. '</b>' end }");
    auto make = [&](const char* name, bool plain, bool rich, int textId) {
        auto* o = world.CreateSceneObject(name);
        o->SetActive(false);
        if (plain) o->AddComponent<engine::Text>()->SetText("plain");
        if (rich) o->AddComponent<engine::RichText>()->SetText("rich");
        o->AddComponent<UITextIdToString>()->textId = textId;
        o->SetActive(true);
        return o;
    };
    auto* both = make("both", true, true, 5);
    // The plain component takes the markup literally and the rich one beside it is left untouched.
    EXPECT_EQ(both->GetComponent<engine::Text>()->GetText(), "<b>text #5</b>");
    EXPECT_EQ(both->GetComponent<engine::RichText>()->GetText(), "rich");

    auto* richOnly = make("rich", false, true, 6);
    EXPECT_EQ(richOnly->GetComponent<engine::RichText>()->GetText(), "<b>text #6</b>");
    EXPECT_EQ(richOnly->GetComponent<engine::RichText>()->VisibleText(), "text #6");

    EXPECT_EQ(make("zero", false, true, 0)->GetComponent<engine::RichText>()->GetText(), "rich");
}

}  // namespace
