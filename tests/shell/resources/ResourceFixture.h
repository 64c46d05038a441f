#pragma once
// A world with a temporary package folder and writable data folder made the
// current environment, and the load manager back in plain mode.
#include <memory>
#include <string>

#include "engine/io/Environment.h"
#include "shell/resources/LoadManager.h"
#include "testkit/EngineFixture.h"

namespace restest {

class ResourceFixture : public testkit::EngineFixture {
protected:
    ResourceFixture()
        : env(engine::Environment::ForDesktop(packageDir.Path(), dataDir.Path())), scope(*env) {
        LoadManager::loadFromEditor = false;
    }
    ~ResourceFixture() override { LoadManager::loadFromEditor = false; }

    // Files under "data/" of either place.
    void Package(const std::string& rel, const std::string& text) { packageDir.Write("data/" + rel, text); }
    void Downloaded(const std::string& rel, const std::string& text) { dataDir.Write("data/" + rel, text); }

    std::unique_ptr<engine::Environment> env;
    engine::Environment::Scope scope;
};

}  // namespace restest
