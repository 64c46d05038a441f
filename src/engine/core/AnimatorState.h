#pragma once
// One named state of an animator layer: its length, whether it loops, and
// the behaviours told about it.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/StateMachineBehaviour.h"

namespace engine {

class AnimatorState {
public:
    // Throws std::invalid_argument for an empty name or a length that is not positive.
    AnimatorState(std::string name, float length, bool loop);

    const std::string& Name() const { return name_; }
    int NameHash() const { return nameHash_; }
    float Length() const { return length_; }
    bool Loop() const { return loop_; }

    StateMachineBehaviour& AddBehaviour(std::unique_ptr<StateMachineBehaviour> behaviour);
    template <class T, class... Args>
    T& AddBehaviour(Args&&... args) {
        static_assert(std::is_base_of_v<StateMachineBehaviour, T>);
        return static_cast<T&>(AddBehaviour(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    const std::vector<std::unique_ptr<StateMachineBehaviour>>& Behaviours() const { return behaviours_; }

private:
    std::string name_;
    int nameHash_;
    float length_;
    bool loop_;
    std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours_;
};

}  // namespace engine
