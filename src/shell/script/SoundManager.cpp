/*
 * Plays music, effects and voice through two audio sources on the manager's scene object. OnStart
 * fills in the sources no setter has supplied; the play and stop calls go through Required, which
 * throws while a source is missing.
 */
#include "shell/script/SoundManager.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "shell/app/Facade.h"

namespace {
constexpr int kVoiceFrequency = 8000;
}

void SoundManager::OnStart() {
    engine::SceneObject* go = GetSceneObject();
    if (!bgAudio_) {
        bgAudio_ = go->GetComponent<engine::AudioSource>();
        if (!bgAudio_) bgAudio_ = go->AddComponent<engine::AudioSource>();
    }
    // Added without a lookup: GetComponent could return the music source, and a voice clip would
    // then replace the music.
    if (!voiceAudio_) voiceAudio_ = go->AddComponent<engine::AudioSource>();
}

engine::AudioSource& SoundManager::Required(const engine::Ref<engine::AudioSource>& source,
                                            const char* name) const {
    if (!source) throw NullReferenceError(std::string("SoundManager: ") + name + " is not set (before the first frame?)");
    return *source;
}

void SoundManager::PlayBacksound(const ClipPtr& clip) {
    engine::AudioSource& bg = Required(bgAudio_, "BGaudio");
    if (bg.Clip() && bg.Clip() != clip) StopBackground();
    bg.SetLoop(true);
    bg.SetClip(clip);
    bg.Play();
}

void SoundManager::StopBackground() {
    engine::AudioSource& bg = Required(bgAudio_, "BGaudio");
    bg.Stop();
    bg.SetClip(nullptr);
}

void SoundManager::PlaySoundEffect(const ClipPtr& clip) {
    engine::AudioSource& bg = Required(bgAudio_, "BGaudio");
    if (!clip) return;
    // The source scales a one-shot by its own volume; dividing it out leaves
    // effectVolume. At volume 0 everything on the source is silent.
    float scale = bg.Volume() > 0 ? effectVolume / bg.Volume() : 0.0f;
    // With effectVolume 0.5 and the music at 0.25 the scale is 2, heard as 2 * 0.25 = 0.5.
    bg.PlayOneShot(clip, scale);
}

void SoundManager::PlayVoice(std::span<const float> voice) {
    engine::AudioSource& out = Required(voiceAudio_, "VoiceAudio");
    // One channel, so the sample count is also the clip's length: 4000 samples last half a second.
    auto clip = engine::AudioClip::Create("Voice", static_cast<int>(voice.size()), 1, kVoiceFrequency, false);
    clip->SetData(voice, 0);
    out.SetClip(clip);
    out.Play();
}
