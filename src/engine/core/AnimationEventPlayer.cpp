/*
 * Fires a clip's events as its time moves past them. OnFrame splits the frame's step into time
 * intervals and FireBetween sends the events inside one of them, in time order.
 */
#include "engine/core/AnimationEventPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Messages.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

void AnimationEventPlayer::SetEvents(std::vector<AnimationEvent> events) {
    events_ = std::move(events);
    // Stable, so events at the same time fire in the order given.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

void AnimationEventPlayer::Play() {
    time_ = 0;
    playing_ = true;
    // Events at time 0 fire as the clip starts.
    FireBetween(-1, 0);
}

void AnimationEventPlayer::FireBetween(float from, float to) {
    // Copy: an event's operation may change the track.
    std::vector<AnimationEvent> due;
    // Excluding the start and including the end makes adjoining intervals fire a boundary event
    // once.
    for (const auto& e : events_)
        if (e.time > from && e.time <= to) due.push_back(e);
    for (const auto& e : due) {
        // Checked again before sending, since an earlier event may have stopped or destroyed the
        // player.
        if (IsDestroyed() || !playing_) return;
        Messages::Send(*GetSceneObject(), e.functionName, e.parameters);
    }
}

void AnimationEventPlayer::OnFrame() {
    if (!playing_ || length <= 0) return;
    float step = GetWorld().Time().deltaTime * speed;
    if (step <= 0) return;
    float from = time_;
    float to = time_ + step;
    if (to < length) {
        time_ = to;
        FireBetween(from, to);
        return;
    }
    FireBetween(from, length);
    if (!loop) {
        time_ = length;
        playing_ = false;
        return;
    }
    // Whole cycles within one frame are fired as such; then the remainder.
    float rest = to - length;
    int cycles = static_cast<int>(rest / length);
    for (int i = 0; i < cycles && playing_; ++i) FireBetween(-1, length);
    // With length 1, time 0.9 and step 2.3, the first cycle is finished, two whole ones fire, and
    // time becomes 0.2.
    time_ = std::fmod(rest, length);
    if (playing_) FireBetween(-1, time_);
}

}  // namespace engine
