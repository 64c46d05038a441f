#pragma once
// A world whose "GameManager" scene object carries a registered
// ThreadManager, as at start-up, plus helpers to wait for worker threads.
#include <chrono>
#include <thread>

#include "shell/app/AppFacade.h"
#include "shell/app/ManagerName.h"
#include "shell/jobs/ThreadManager.h"
#include "testkit/EngineFixture.h"

namespace jobstest {

// Bounded wait for something another thread does.
template <class Pred>
bool Eventually(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

template <class Job>
bool Finishes(const Job& job) {
    return Eventually([&] { return !job.MoveNext(); });
}

class ManagerFixture : public testkit::EngineFixture {
protected:
    ManagerFixture() {
        Facade::SetWorld(&world);
        gameObject = world.CreateSceneObject("GameManager");
        AppFacade::Instance().AddManager<ThreadManager>(ManagerName::Thread);
        threads = ThreadManager::Registered();
    }
    ~ManagerFixture() override { Facade::SetWorld(nullptr); }

    engine::SceneObject* gameObject = nullptr;
    ThreadManager* threads = nullptr;
};

}  // namespace jobstest
