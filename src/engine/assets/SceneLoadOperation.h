#pragma once
// A scene load in progress (SceneLoader::LoadSceneAsync): poll it or co_await
// it from a routine; it finishes on the frame the scene is built.
#include <memory>
#include <string>

#include "engine/core/Pollable.h"

namespace engine {

class SceneLoadOperation : public Pollable {
public:
    explicit SceneLoadOperation(std::string sceneName) : sceneName_(std::move(sceneName)) {}

    const std::string& SceneName() const { return sceneName_; }
    bool IsDone() const { return done_; }
    bool IsRunning() const override { return !done_; }
    // True when the scene was built.
    bool Succeeded() const { return succeeded_; }
    // 0.9 while decoding, 1 once done (a caller's loading bar moves on build).
    float Progress() const { return done_ ? 1.0f : progress_; }

    // Set by the loader.
    void SetProgress(float p) { progress_ = p; }
    void Finish(bool succeeded) {
        done_ = true;
        succeeded_ = succeeded;
    }

private:
    std::string sceneName_;
    float progress_ = 0;
    bool done_ = false;
    bool succeeded_ = false;
};

}  // namespace engine
