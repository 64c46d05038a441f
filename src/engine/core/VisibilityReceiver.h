#pragma once
// Implemented by components that want to hear when their object's Renderer
// becomes visible to any camera or invisible to all of them.
namespace engine {

class VisibilityReceiver {
public:
    virtual ~VisibilityReceiver() = default;
    virtual void OnBecameVisible() = 0;
    virtual void OnBecameInvisible() = 0;
};

}  // namespace engine
