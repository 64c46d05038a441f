#pragma once
// A component that plays clips: one main voice (clip, loop, Play, Stop) and
// any number of fire-and-forget one-shot voices over it. Playback advances
// in real time through the world's AudioMixer, which also records it.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"

namespace engine {

class AudioMixer;

class AudioSource : public Behaviour {
public:
    std::string_view TypeName() const override { return "AudioSource"; }

    const std::shared_ptr<AudioClip>& Clip() const { return clip_; }
    // Changing the clip stops the main voice.
    void SetClip(std::shared_ptr<AudioClip> clip);
    bool Loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    float Volume() const { return volume_; }
    // Clamped to [0, 1].
    void SetVolume(float volume);

    // Starts the clip from its beginning (again, when it is playing); nothing
    // without a clip.
    void Play();
    void Stop();
    // Plays `clip` once at volume() * volumeScale, leaving the main voice alone.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);

    bool IsPlaying() const { return main_.clip != nullptr; }
    // Seconds into the main voice's clip.
    double Time() const;
    std::size_t OneShotCount() const { return oneShots_.size(); }

    struct Voice {
        std::shared_ptr<AudioClip> clip;  // null: silent
        double position = 0;              // frames into the clip
        float volumeScale = 1;
        bool loop = false;
    };
    const Voice& MainVoice() const { return main_; }
    const std::vector<Voice>& OneShots() const { return oneShots_; }

    void OnCreate() override;
    // A disabled source falls silent.
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioMixer;
    AudioMixer& Mixer() const;

    std::shared_ptr<AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1;
    bool registered_ = false;  // known to the mixer
    Voice main_;
    std::vector<Voice> oneShots_;
};

}  // namespace engine
