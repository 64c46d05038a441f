#pragma once
// A state machine of named states in layers. Each layer is in one state at a
// time; every frame the state's normalised time advances by the frame time
// over the state's length (times `speed`) and the state's behaviours are told.
//
// A layer enters its default state (the first one added unless set) on the
// animator's first frame step. Play asks for another state; the switch
// happens at the animator's next frame step: OnStateExit on the old state's
// behaviours, then OnStateEnter on the new one's. The frame a state is
// entered it is not also updated. Play may be called from inside a
// behaviour. An exception from one behaviour is logged and the others are
// still told.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/AnimatorState.h"
#include "engine/core/AnimatorStateInfo.h"
#include "engine/core/Behaviour.h"

namespace engine {

class Animator : public Behaviour {
public:
    std::string_view TypeName() const override { return "Animator"; }
    ~Animator() override;

    float speed = 1;  // multiplies the frame time; 0 holds every state

    // --- building (templates, code)
    // Returns the new layer's index. Throws std::invalid_argument for a name already used.
    int AddLayer(std::string name);
    // Throws std::invalid_argument for a bad layer, a name taken in the layer or a bad length.
    AnimatorState& AddState(int layer, std::string name, float length, bool loop);
    // Throws std::invalid_argument when the layer or state does not exist.
    void SetDefaultState(int layer, std::string_view stateName);

    int LayerCount() const { return static_cast<int>(layers_.size()); }
    // -1 when there is no such layer.
    int GetLayerIndex(std::string_view layerName) const;
    const std::string& GetLayerName(int layer) const;
    // Null when the layer or the state does not exist.
    AnimatorState* FindState(int layer, std::string_view stateName) const;
    bool HasState(int layer, std::string_view stateName) const { return FindState(layer, stateName) != nullptr; }

    // --- playing
    // Asks `layer` to enter `stateName` at `normalizedTime` (0 to 1) at the
    // next frame step; playing the current state restarts it. A later call
    // before that step wins. Unknown layers or states are refused with a
    // warning naming them, and the layer goes on as it was.
    bool Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);
    // The state `layer` is in; an empty record before its first state or for a bad layer.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;

    // The behaviours of class T on every state of every layer, layer by
    // layer, in the order the states and behaviours were added.
    template <class T>
    std::vector<T*> GetBehaviours() const;

    static int StringToHash(std::string_view name);

    void OnFrame() override;

private:
    struct Layer {
        std::string name;
        std::vector<std::unique_ptr<AnimatorState>> states;
        AnimatorState* defaultState = nullptr;
        AnimatorState* current = nullptr;
        float normalizedTime = 0;
        AnimatorState* pending = nullptr;  // asked for by Play, entered at the next step
        float pendingTime = 0;
    };
    enum class Notice { Enter, Update, Exit };

    Layer* LayerAt(int layer);
    const Layer* LayerAt(int layer) const;
    void StepLayer(int layer, float deltaTime);
    void Tell(int layer, const AnimatorState& state, Notice notice);

    // Layers are held by pointer: a behaviour may add layers while the animator steps.
    std::vector<std::unique_ptr<Layer>> layers_;
};

template <class T>
std::vector<T*> Animator::GetBehaviours() const {
    std::vector<T*> out;
    for (const auto& layer : layers_)
        for (const auto& state : layer->states)
            for (const auto& b : state->Behaviours())
                if (auto* t = dynamic_cast<T*>(b.get()); t && !t->IsDestroyed()) out.push_back(t);
    return out;
}

}  // namespace engine
