/*
 * Describes the loading screen's two component types to the engine's registry, so that a template
 * can name them and fill in their references. Each Field call pairs a template field name with a
 * C++ member, and the Of call after it names the type the reference must have. The caller passes
 * the registry in, and nothing is kept here.
 */
#include "shell/update/UpdateComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "shell/update/ConfirmBox.h"
#include "shell/update/LoadingUI.h"

// Templates match the quoted names as text. A C++ member can be renamed freely, but changing a
// string here breaks the templates that use it.
void UpdateComponents::Register(engine::ComponentRegistry& registry) {
    using engine::Behaviour;
    using engine::Describe;
    // References to other objects of the loading screen's template, by path;
    // a component is found once the whole tree has its components, so a
    // parent may point at its children's.
    registry.Add(Describe<LoadingUI, Behaviour>("LoadingUI")
                     .Doc("The loading screen: progress bar, progress text and dialog.")
                     .Field("progress", &LoadingUI::progress)
                     .Of("Slider")
                     .Field("progressText", &LoadingUI::progressText)
                     .Of("Text")
                     .Field("confirmBox", &LoadingUI::confirmBox)
                     .Of("ConfirmBox"));
    // This name must stay equal to the type given for the confirmBox field above. The two group
    // fields refer to whole scene objects, the others to single components.
    registry.Add(Describe<ConfirmBox, Behaviour>("ConfirmBox")
                     .Doc("The loading screen's dialog with one or two buttons.")
                     .Field("TwoButtonsGroup", &ConfirmBox::TwoButtonsGroup)
                     .Of("SceneObject")
                     .Field("TwoButtonConfirm", &ConfirmBox::TwoButtonConfirm)
                     .Of("Button")
                     .Field("TwoButtonCancel", &ConfirmBox::TwoButtonCancel)
                     .Of("Button")
                     .Field("OneButtonGroup", &ConfirmBox::OneButtonGroup)
                     .Of("SceneObject")
                     .Field("OneButtonConfirm", &ConfirmBox::OneButtonConfirm)
                     .Of("Button")
                     .Field("Title", &ConfirmBox::Title)
                     .Of("Text")
                     .Field("Body", &ConfirmBox::Body)
                     .Of("Text")
                     .Field("DoubleText1", &ConfirmBox::DoubleText1)
                     .Of("Text")
                     .Field("DoubleText2", &ConfirmBox::DoubleText2)
                     .Of("Text")
                     .Field("OneText", &ConfirmBox::OneText)
                     .Of("Text"));
}
