/*
 * Steps layered state machines once a frame and tells the states' behaviours what happened. Play
 * only records a pending state on its layer; StepLayer later makes the switch, or advances the
 * current state when nothing is pending. Tell delivers the enter, update and exit notices and logs
 * their exceptions. Behaviours may call back into the animator or destroy it, so the stepping code
 * checks IsDestroyed after handing control to them.
 */
#include "engine/core/Animator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {

const char* NoticeName(int notice) {
    // The order must match the Notice enum, whose value is the index.
    static constexpr const char* kNames[] = {"OnStateEnter", "OnStateUpdate", "OnStateExit"};
    return kNames[notice];
}

}  // namespace

Animator::~Animator() = default;

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across runs and builds, so stored hashes stay valid.
    std::uint32_t h = 2166136261u;
    // Read as unsigned so that bytes above 127 hash the same whether or not plain char is signed.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    // Hashes with the top bit set come out negative, so a negative result is not an error.
    return static_cast<int>(h);
}

int Animator::AddLayer(std::string name) {
    if (GetLayerIndex(name) >= 0) throw std::invalid_argument("layer \"" + name + "\" already exists");
    auto layer = std::make_unique<Layer>();
    layer->name = std::move(name);
    layers_.push_back(std::move(layer));
    return LayerCount() - 1;
}

AnimatorState& Animator::AddState(int layer, std::string name, float length, bool loop) {
    Layer* l = LayerAt(layer);
    if (!l) throw std::invalid_argument("no layer " + std::to_string(layer));
    if (FindState(layer, name))
        throw std::invalid_argument("layer \"" + l->name + "\" already has a state \"" + name + "\"");
    // States are held by pointer, so the returned reference and the layer's state pointers stay
    // valid as the vector grows.
    l->states.push_back(std::make_unique<AnimatorState>(std::move(name), length, loop));
    if (!l->defaultState) l->defaultState = l->states.back().get();
    return *l->states.back();
}

void Animator::SetDefaultState(int layer, std::string_view stateName) {
    AnimatorState* s = FindState(layer, stateName);
    if (!s) throw std::invalid_argument("no state \"" + std::string(stateName) + "\" in layer " + std::to_string(layer));
    // FindState succeeds only for a valid layer, so the index needs no further check. A layer
    // already in a state stays there; the default matters only before the first one is entered.
    layers_[static_cast<std::size_t>(layer)]->defaultState = s;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i]->name == layerName) return static_cast<int>(i);
    return -1;
}

const std::string& Animator::GetLayerName(int layer) const {
    // Static, so that a reference to it can be returned for a bad layer.
    static const std::string kNone;
    const Layer* l = LayerAt(layer);
    return l ? l->name : kNone;
}

Animator::Layer* Animator::LayerAt(int layer) {
    return layer >= 0 && layer < LayerCount() ? layers_[static_cast<std::size_t>(layer)].get() : nullptr;
}

const Animator::Layer* Animator::LayerAt(int layer) const {
    return layer >= 0 && layer < LayerCount() ? layers_[static_cast<std::size_t>(layer)].get() : nullptr;
}

AnimatorState* Animator::FindState(int layer, std::string_view stateName) const {
    const Layer* l = LayerAt(layer);
    if (!l) return nullptr;
    for (const auto& s : l->states)
        if (s->Name() == stateName) return s.get();
    return nullptr;
}

bool Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    const std::string where = GetSceneObject() ? " of '" + GetSceneObject()->Name() + "'" : std::string();
    Layer* l = LayerAt(layer);
    if (!l) {
        Log::Warning("Animator.Play: no layer " + std::to_string(layer) + where);
        return false;
    }
    AnimatorState* s = FindState(layer, stateName);
    if (!s) {
        Log::Warning("Animator.Play: no state \"" + std::string(stateName) + "\" in layer " + std::to_string(layer) +
                     where);
        return false;
    }
    // Overwrites an earlier request, so only the last Play before the step counts and the replaced
    // state gets no notices.
    l->pending = s;
    // Non-finite times start at 0; clamp alone would pass NaN on into the layer's time.
    l->pendingTime = std::isfinite(normalizedTime) ? std::clamp(normalizedTime, 0.0f, 1.0f) : 0.0f;
    return true;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    const Layer* l = LayerAt(layer);
    if (!l || !l->current) return info;
    info.name = l->current->Name();
    info.nameHash = l->current->NameHash();
    info.normalizedTime = l->normalizedTime;
    info.length = l->current->Length();
    info.loop = l->current->Loop();
    return info;
}

void Animator::OnFrame() {
    const float dt = GetWorld().Time().deltaTime * speed;
    // By index: a behaviour may add layers; the ones added now start next frame.
    const int count = LayerCount();
    for (int i = 0; i < count && !IsDestroyed(); ++i) StepLayer(i, dt);
}

void Animator::StepLayer(int layer, float deltaTime) {
    Layer* l = LayerAt(layer);
    // The default goes through the pending path, so it is entered with an Enter notice like a
    // state asked for by Play.
    if (!l->pending && !l->current) l->pending = l->defaultState;
    if (l->pending) {
        AnimatorState* to = l->pending;
        float from = l->pendingTime;
        // Cleared first: a Play from an exit or enter notice is for the next step.
        l->pending = nullptr;
        l->pendingTime = 0;
        if (l->current) {
            // Sent while current is still the old state, because Tell builds its info from
            // current.
            Tell(layer, *l->current, Notice::Exit);
            if (IsDestroyed()) return;
        }
        l->current = to;
        l->normalizedTime = from;
        Tell(layer, *to, Notice::Enter);
        return;
    }
    const AnimatorState& s = *l->current;
    if (deltaTime > 0) {
        // Measured in state lengths: 0.5 s in a 2 s state adds 0.25. A looping state is not
        // wrapped, so 2.25 means two full passes and a quarter; others stop at 1.
        l->normalizedTime += deltaTime / s.Length();
        if (!s.Loop()) l->normalizedTime = std::min(l->normalizedTime, 1.0f);
    }
    // Sent even when the time did not move, so behaviours are still updated at speed 0 or after a
    // one-time state has reached its end.
    Tell(layer, s, Notice::Update);
}

void Animator::Tell(int layer, const AnimatorState& state, Notice notice) {
    // Taken once, so the behaviours told in this call receive the same record whatever an earlier
    // one changes.
    const AnimatorStateInfo info = GetCurrentAnimatorStateInfo(layer);
    const auto& list = state.Behaviours();
    // By index and size re-read: nothing is removed from a state, but one may be added.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (IsDestroyed()) return;
        StateMachineBehaviour& b = *list[i];
        // The try sits inside the loop so that one failing behaviour does not keep the rest from
        // being told. Only exceptions derived from std::exception are caught; others leave the
        // step.
        try {
            switch (notice) {
                case Notice::Enter: b.OnStateEnter(*this, info, layer); break;
                case Notice::Update: b.OnStateUpdate(*this, info, layer); break;
                case Notice::Exit: b.OnStateExit(*this, info, layer); break;
            }
        } catch (const std::exception& e) {
            Log::Exception(std::string(b.TypeName()) + "." + NoticeName(static_cast<int>(notice)) + " in state \"" +
                           state.Name() + "\" of '" + GetSceneObject()->Name() + "': " + e.what());
        }
    }
}

}  // namespace engine
