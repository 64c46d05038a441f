#pragma once
// The application core's calls into the other subsystems that its Parts name:
// the script callbacks (skipped silently without a Lua state or a missing
// function), the script procedure lookup, scene loading and the frame-rate
// statistics. Kept in one place so the managers themselves stay plain.
#include <any>
#include <string>
#include <variant>

class Ctrl;

class ScriptCalls {
public:
    // Calls the global function `name` when a Lua state exists; a missing
    // function is skipped without a log line.
    static void CallGlobal(const std::string& name);
    static void CallGlobal(const std::string& name, bool arg);

    // Gives the controller its script procedure lookup (`<type>.new`) and its
    // scene loader (the resource manager).
    static void ConnectProcedures(Ctrl& ctrl);

    static void FeedFrameStatistics(float unscaledDeltaTime);

    // The event hub's relay to "EVTM.dispatch" (host listeners ran first).
    static void RelayEvent(const std::variant<int, std::string>& id, const std::any& param);
    // ResourceManager.LoadScene when the resource manager is registered.
    static void LoadScene(const std::string& name, bool isAdditive);
};
