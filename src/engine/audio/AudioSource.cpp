/*
 * Keeps the voices of one source and reports starts and main-voice stops to the world's mixer,
 * which moves the positions and removes voices that run out. Voices hold their own clip pointers.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioMixer.h"
#include "engine/core/World.h"

namespace engine {

AudioMixer& AudioSource::Mixer() const { return GetWorld().Service<AudioMixer>(); }

void AudioSource::OnCreate() { Mixer().Add(*this); }
void AudioSource::OnDisable() {
    Stop();
    oneShots_.clear();
}
void AudioSource::OnDestroy() {
    Stop();
    oneShots_.clear();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again leaves a playing voice undisturbed.
    if (clip == clip_) return;
    if (IsPlaying()) Stop();
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) { volume_ = std::clamp(volume, 0.0f, 1.0f); }

void AudioSource::Play() {
    if (!clip_) return;
    main_ = Voice{clip_, 0, 1, loop_};
    // Add ignores a source it already knows, so repeating it here costs nothing.
    Mixer().Add(*this);
    Mixer().Note(*this, AudioMixer::Kind::Play, main_);
}

void AudioSource::Stop() {
    if (!IsPlaying()) return;
    // The event needs the clip and volume scale, so it is noted before the voice is emptied.
    Mixer().Note(*this, AudioMixer::Kind::Stop, main_);
    main_ = {};
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip) return;
    oneShots_.push_back(Voice{std::move(clip), 0, volumeScale, false});
    Mixer().Add(*this);
    Mixer().Note(*this, AudioMixer::Kind::OneShot, oneShots_.back());
}

double AudioSource::Time() const { return main_.clip ? main_.position / main_.clip->Frequency() : 0.0; }

}  // namespace engine
