/*
 * Gathers the shell subsystems' binders into one registry by calling their Add functions in turn.
 * As the script binder shows, a call here can merely store a callback for later. The sequence of
 * calls sets the order in which the binders run.
 */
#include "shell/script/ShellBindings.h"

#include "bind/BinderRegistry.h"
#include "shell/app/AppBindings.h"
#include "shell/jobs/JobsBindings.h"
#include "shell/map/MapBindings.h"
#include "shell/net/NetBindings.h"
#include "shell/platform/PlatformBindings.h"
#include "shell/resources/ResourceBindings.h"
#include "shell/script/ScriptBindings.h"
#include "shell/update/GZipBindings.h"
#include "shell/ui/AnimatorBindings.h"
#include "shell/ui/UiBindings.h"
#include "shell/update/UpdateBindings.h"

void AddShellBinders(bindings::BinderRegistry& reg) {
    // One line per subsystem, e.g. AddJobsBinders(reg);
    AddAppBinders(reg);
    AddScriptBinders(reg);
    AddNetBinders(reg);
    AddResourceBinders(reg);
    AddJobsBinders(reg);
    AddGZipBinders(reg);
    AddUpdateBinders(reg);
    AddPlatformBinders(reg);
    AddUiBinders(reg);
    AddAnimatorBinders(reg);
    AddMapBinders(reg);
}
