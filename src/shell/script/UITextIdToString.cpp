#include "shell/script/UITextIdToString.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "shell/script/ScriptState.h"

void UITextIdToString::SetText() {
    if (textId == 0) return;
    // The plain text component wins; the rich text one serves when it is the only kind.
    engine::SceneObject* owner = GetSceneObject();
    auto* text = owner->GetComponent<engine::Text>();
    auto* rich = text ? nullptr : owner->GetComponent<engine::RichText>();
    if (!text && !rich) return;
    auto value = ScriptState::Require("UITextIdToString").Invoke<std::string>("LanModel.GetTextByID", true, textId);
    if (text) text->SetText(std::move(value));
    else rich->SetText(std::move(value));
}
