#pragma once
// The start of the scripts shared by ProcInit and ProcBattleEditor: the
// resource manager initialised on "data", a fresh Lua state, one global set,
// the entry file run and its global "Main" called.
#include <string>

#include "engine/core/Routine.h"

class ScriptStart {
public:
    enum class Global { BundleID, IsTest };
    static engine::Routine<> Run(std::string entryFile, Global global);
    // Closes every network channel (ProcInit, before the scripts restart).
    static void CloseNetwork();
};
