#pragma once
// A world with the "GameManager" scene object, an environment on temporary
// folders, and the facade pointed at both.
#include <memory>

#include "engine/io/Environment.h"
#include "shell/app/Facade.h"
#include "testkit/EngineFixture.h"

class AppFixture : public testkit::EngineFixture {
protected:
    AppFixture()
        : env(engine::Environment::ForDesktop(packageDir.Path(), dataDir.Path())), scope(*env) {
        Facade::SetWorld(&world);
        gameObject = world.CreateSceneObject("GameManager");
        world.MarkPersistent(gameObject);
    }
    ~AppFixture() override { Facade::SetWorld(nullptr); }

    std::unique_ptr<engine::Environment> env;
    engine::Environment::Scope scope;
    engine::SceneObject* gameObject = nullptr;
};
