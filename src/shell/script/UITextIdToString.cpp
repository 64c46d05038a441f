#include "shell/script/UITextIdToString.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "shell/script/ScriptState.h"

void UITextIdToString::SetText() {
    if (textId == 0) return;
    // The plain text component; the engine layer has no rich text kind yet to fall back on.
    auto* text = GetSceneObject()->GetComponent<engine::Text>();
    if (!text) return;
    text->SetText(ScriptState::Require("UITextIdToString").Invoke<std::string>("LanModel.GetTextByID", true, textId));
}
