#include "shell/app/ScriptCalls.h"

#include "shell/app/Ctrl.h"

void ScriptCalls::CallGlobal(const std::string&) {}
void ScriptCalls::CallGlobal(const std::string&, bool) {}

void ScriptCalls::ConnectProcedures(Ctrl&) {}

void ScriptCalls::FeedFrameStatistics(float) {}
