#pragma once
// Implemented by components that want to hear of colliders entering and
// leaving the trigger volume of their scene object (see TriggerSystem).
namespace engine {

class Collider;

class TriggerReceiver {
public:
    virtual ~TriggerReceiver() = default;
    virtual void OnTriggerEnter(Collider& other) = 0;
    virtual void OnTriggerExit(Collider& other) = 0;
};

}  // namespace engine
