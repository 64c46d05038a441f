#include "shell/script/ShellBindings.h"

#include "bind/BinderRegistry.h"

void AddShellBinders(bindings::BinderRegistry& reg) {
    // One line per subsystem, e.g. AddJobsBinders(reg);
    (void)reg;
}
