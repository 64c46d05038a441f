#pragma once
// Plays the event track of an animation clip on its scene object: as the
// clip's time passes an event's time, the event's operation is called by
// name (Messages::Send). Looping clips fire their events again each cycle.
#include <vector>

#include "engine/core/AnimationEvent.h"
#include "engine/core/Behaviour.h"

namespace engine {

class AnimationEventPlayer : public Behaviour {
public:
    std::string_view TypeName() const override { return "AnimationEventPlayer"; }

    // Events in any order; kept sorted by time.
    void SetEvents(std::vector<AnimationEvent> events);
    const std::vector<AnimationEvent>& Events() const { return events_; }
    float length = 1;  // clip length in seconds
    bool loop = false;
    float speed = 1;
    bool playOnStart = false;  // plays as the object comes alive

    void Play();
    void Stop() { playing_ = false; }
    bool IsPlaying() const { return playing_; }
    float Time() const { return time_; }

    void OnStart() override {
        if (playOnStart) Play();
    }
    // Advances by the frame's time, firing the events passed.
    void OnFrame() override;
    // Fires the events in (from, to]; exposed for tools that scrub a clip.
    void FireBetween(float from, float to);

private:
    std::vector<AnimationEvent> events_;
    float time_ = 0;
    bool playing_ = false;
};

}  // namespace engine
