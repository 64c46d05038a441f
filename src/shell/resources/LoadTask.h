#pragma once
// Base of the bundle and asset loading tasks: what was asked for (path,
// source, type) and what came of it (resource, progress, error, done).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/AssetType.h"
#include "engine/core/Object.h"
#include "shell/resources/LoadSource.h"

class LoadTask {
public:
    using Resource = std::shared_ptr<engine::Object>;

    virtual ~LoadTask() = default;

    // The loaded object, or null.
    Resource resource;
    // The requested asset kind.
    engine::AssetType resourceType = engine::AssetType::Any;
    // The path as the task was requested.
    std::string path;
    LoadSource source = LoadSource::Auto;

    virtual float progress() const = 0;
    // Empty means no error.
    virtual std::string error() const = 0;
    virtual bool isDone() const = 0;
    // Advances the task by one frame.
    virtual void Update() {}
    // Drops the resource.
    virtual void Destroy() { resource.reset(); }

    bool PathEquals(std::string_view otherPath, LoadSource otherSource) const;

protected:
    virtual void OnFinish() {}
};
