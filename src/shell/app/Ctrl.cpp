/*
 * Keeps the built-in procedures by name and drives the current one. A change ends the old
 * procedure at once, looks up the next, then leaves the scene loads and onBegin to a routine on
 * the host. Until that routine resumes, nothing is current and ticks go nowhere.
 */
#include "shell/app/Ctrl.h"

#include <stdexcept>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "shell/app/ProcBattleEditor.h"
#include "shell/app/ProcInit.h"
#include "shell/update/ProcUpdate.h"
#include "shell/update/ProcUpdateClient.h"

Ctrl::Ctrl(engine::Behaviour& host) : host_(host) {
    insertProc(std::make_shared<ProcUpdateClient>());
    insertProc(std::make_shared<ProcUpdate>());
    insertProc(std::make_shared<ProcInit>());
    insertProc(std::make_shared<ProcBattleEditor>());
}

void Ctrl::insertProc(std::shared_ptr<Proc> proc) {
    std::string name = proc->type();
    if (!m_ProcDict.emplace(name, std::move(proc)).second)
        throw std::invalid_argument("a procedure named \"" + name + "\" is already registered");
}

std::shared_ptr<Proc> Ctrl::findProc(const std::string& type) {
    if (scriptFinder_) {
        try {
            // A script procedure wins over a built-in of the same name.
            if (auto proc = scriptFinder_(type)) return proc;
        } catch (const std::exception&) {
            // No Lua state yet, a script error or a conversion failure: no script class.
        }
    }
    auto it = m_ProcDict.find(type);
    return it == m_ProcDict.end() ? nullptr : it->second;
}

void Ctrl::changeProc(const std::string& type, const std::optional<std::vector<std::string>>& loadSceneNames,
                      ProcParams additionalParams) {
    if (_curProc) _curProc->onEnd();
    // Cleared before the lookup, so an unknown name leaves no current procedure.
    _curProc = nullptr;
    std::shared_ptr<Proc> next = findProc(type);
    if (!next) {
        engine::Log::Error("Wrong Type: " + type);
        return;
    }
    host_.StartRoutine(DoLoadScene(loadSceneNames, std::move(next), std::move(additionalParams)));
}

// Parameters are taken by value because the routine outlives the call that started it.
engine::Routine<> Ctrl::DoLoadScene(std::optional<std::vector<std::string>> loadSceneNames,
                                    std::shared_ptr<Proc> nextProc, ProcParams additionalParams) {
    if (loadSceneNames && sceneLoader_) {
        // For {"A", "B"}, A is loaded with false and replaces the open scenes, then B with true
        // and is added.
        for (std::size_t i = 0; i < loadSceneNames->size(); ++i) sceneLoader_((*loadSceneNames)[i], i > 0);
    }
    co_await engine::NextFrame{};
    _curProc = nextProc;
    nextProc->onBegin(additionalParams);
}

void Ctrl::Update() {
    // The local copy keeps the procedure alive if process() itself requests a change, which clears
    // _curProc.
    if (auto p = _curProc) p->process();
}

void Ctrl::FixedUpdate() {
    if (auto p = _curProc) p->fixedUpdate();
}
