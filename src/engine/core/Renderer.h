#pragma once
// What makes an object drawn, as far as the headless engine needs it: which
// cameras see it. Cameras (or a test) report what they see with SetSeenBy;
// the object's VisibilityReceiver components hear the changes between
// "seen by some camera" and "seen by none".
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Material.h"

namespace engine {

class Renderer : public Behaviour {
public:
    std::string_view TypeName() const override { return "Renderer"; }

    std::vector<std::shared_ptr<Material>> materials;

    bool IsVisible() const { return !seenBy_.empty(); }
    // `camera` names a camera; seen or no longer seen by it.
    void SetSeenBy(const std::string& camera, bool seen);
    // A disabled renderer is seen by no camera.
    void OnDisable() override;

private:
    void Notify(bool visible);
    std::set<std::string> seenBy_;
};

}  // namespace engine
