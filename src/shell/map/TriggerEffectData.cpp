#include "shell/map/TriggerEffectData.h"

namespace TileMapEditor {
namespace {

// A new list of the entries that still refer to an asset, in order; nothing
// when the source is absent or empty.
template <class T>
OptionalList<AssetRef<T>> Existing(const OptionalList<AssetRef<T>>& source) {
    if (!source || source->empty()) return nullptr;
    auto out = NewList<AssetRef<T>>();
    for (const AssetRef<T>& ref : *source)
        if (ref) out->push_back(ref);
    return out;
}

}  // namespace

TriggerEffectData::TriggerEffectData(const TriggerEffect& triggerEffect)
    : id(triggerEffect.id), countTime(triggerEffect.countTime) {
    if (triggerEffect.trigger) trigger = triggerEffect.trigger;
    effects = Existing(triggerEffect.effects);
    checkRule = Existing(triggerEffect.preCheck);
}

}  // namespace TileMapEditor
