#pragma once
// One looping background-music channel (also carrying sound effects) and a
// voice channel, on the managers' scene object. Registered as "SoundManager".
#include <memory>
#include <span>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "shell/app/Manager.h"

class SoundManager : public Manager {
public:
    std::string_view TypeName() const override { return "SoundManager"; }

    using ClipPtr = std::shared_ptr<engine::AudioClip>;

    engine::AudioSource* BGaudio() const { return bgAudio_.get(); }
    void SetBGaudio(engine::AudioSource* source) { bgAudio_ = source; }
    engine::AudioSource* VoiceAudio() const { return voiceAudio_.get(); }
    void SetVoiceAudio(engine::AudioSource* source) { voiceAudio_ = source; }

    float effectVolume = 1.0f;

    // Every call before the first frame throws NullReferenceError: the
    // sources exist from then on.
    void PlayBacksound(const ClipPtr& clip);
    void StopBackground();
    // Once over the music, heard at effectVolume whatever the music's volume;
    // silent while the music's volume is 0. Nothing for a null clip.
    void PlaySoundEffect(const ClipPtr& clip);
    // Mono samples at 8000 per second, replacing any voice still playing.
    void PlayVoice(std::span<const float> voice);

    void OnStart() override;

private:
    engine::AudioSource& Required(const engine::Ref<engine::AudioSource>& source, const char* name) const;
    engine::Ref<engine::AudioSource> bgAudio_;
    engine::Ref<engine::AudioSource> voiceAudio_;
};
