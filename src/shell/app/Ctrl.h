#pragma once
// The procedure controller: one current procedure, switched on request with
// optional scene loads in between; forwards the frame and physics ticks.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "shell/app/Proc.h"

namespace engine {
class Behaviour;
}

class Ctrl {
public:
    // Makes a script procedure for a name, or null (no Lua state, no class,
    // an error: all count as none).
    using ScriptProcFinder = std::function<std::shared_ptr<Proc>(const std::string& type)>;
    // Loads one scene by name, replacing the open scenes or added to them.
    using SceneLoader = std::function<void(const std::string& name, bool isAdditive)>;

    // `host` runs the scene-loading routines (the GameManager component).
    explicit Ctrl(engine::Behaviour& host);

    std::shared_ptr<Proc> CurrProc() const { return _curProc; }

    // Adds a built-in under its type; a second one of the same name throws.
    void insertProc(std::shared_ptr<Proc> proc);
    std::shared_ptr<Proc> findProc(const std::string& type);
    void changeProc(const std::string& type, const std::optional<std::vector<std::string>>& loadSceneNames,
                    ProcParams additionalParams);

    void Update();       // per frame
    void FixedUpdate();  // per physics step

    void SetScriptProcFinder(ScriptProcFinder finder) { scriptFinder_ = std::move(finder); }
    void SetSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }

private:
    engine::Routine<> DoLoadScene(std::optional<std::vector<std::string>> loadSceneNames,
                                  std::shared_ptr<Proc> nextProc, ProcParams additionalParams);

    engine::Behaviour& host_;
    std::map<std::string, std::shared_ptr<Proc>, std::less<>> m_ProcDict;
    std::shared_ptr<Proc> _curProc;
    ScriptProcFinder scriptFinder_;
    SceneLoader sceneLoader_;
};
