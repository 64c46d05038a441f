/*
 * Drives playback of the registered sources from a hook at the end of the frame. Advance first
 * drops dead sources, then mixes the elapsed time to the WAV writer if recording, and only then
 * moves the voices and ends those that ran out. Sources register through Add and report their
 * starts and stops through Note, which appends to the same event list that Advance uses for ends.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Wraps a looping voice; false when a one-time voice ran out.
bool Settle(AudioSource::Voice& v, bool loop) {
    // Positions count clip frames: with 100 frames, a looping voice at 105 wraps to 5. An empty
    // clip ends even when looping, since fmod by zero gives NaN.
    double length = v.clip->Samples();
    if (v.position < length) return true;
    if (!loop || length <= 0) return false;
    v.position = std::fmod(v.position, length);
    return true;
}
}  // namespace

AudioMixer::AudioMixer(World& world) : world_(world) {
    hook_ = world_.AddFrameHook(FramePhase::EndFrame, [this] { Advance(world_.Time().unscaledDeltaTime); });
}

// The hook captures this, so it must not outlive the mixer.
AudioMixer::~AudioMixer() { world_.RemoveFrameHook(hook_); }

void AudioMixer::Add(AudioSource& source) {
    // The flag keeps a source from being listed twice, which would advance its voices twice a
    // frame.
    if (source.registered_) return;
    source.registered_ = true;
    sources_.emplace_back(&source);
}

void AudioMixer::Note(const AudioSource& source, Kind kind, const AudioSource::Voice& voice) {
    Event e;
    e.time = world_.Time().unscaledTime;
    e.source = source.GetSceneObject() ? source.GetSceneObject()->Name() : std::string{};
    e.clip = voice.clip ? voice.clip->Name() : std::string{};
    e.kind = kind;
    e.volume = source.Volume() * voice.volumeScale;
    e.loop = kind == Kind::Play && source.Loop();
    events_.push_back(std::move(e));
}

std::size_t AudioMixer::ActiveVoiceCount() const {
    std::size_t n = 0;
    for (const auto& r : sources_)
        if (const AudioSource* s = r.get()) n += (s->IsPlaying() ? 1 : 0) + s->OneShotCount();
    return n;
}

bool AudioMixer::StartRecording(const std::filesystem::path& file, int sampleRate) {
    sampleRate_ = sampleRate > 0 ? sampleRate : 22050;
    pendingFrames_ = 0;
    return writer_.Open(file, sampleRate_, 1);
}

void AudioMixer::Mix(double seconds) {
    // At 22050 Hz a 1/60 s frame wants 367.5 output frames: 367 are written and 0.5 is carried, so
    // the next mix writes 368 and the file does not drift.
    double want = seconds * sampleRate_ + pendingFrames_;
    auto frames = static_cast<std::size_t>(want);
    pendingFrames_ = want - static_cast<double>(frames);
    std::vector<float> out(frames, 0.0f);
    auto add = [&](const AudioSource::Voice& v, float volume, bool loop) {
        if (!v.clip || v.clip->Samples() == 0) return;
        // Clip frames per output frame: a 44100 Hz clip recorded at 22050 Hz steps by 2.
        // Fractional positions are truncated, not interpolated.
        double step = static_cast<double>(v.clip->Frequency()) / sampleRate_;
        double length = v.clip->Samples();
        for (std::size_t k = 0; k < frames; ++k) {
            double at = v.position + static_cast<double>(k) * step;
            if (at >= length) {
                if (!loop) break;
                at = std::fmod(at, length);
            }
            out[k] += v.clip->MonoAt(static_cast<std::int64_t>(at)) * volume;
        }
    };
    for (const auto& r : sources_) {
        const AudioSource* s = r.get();
        if (!s) continue;
        add(s->main_, s->Volume(), s->Loop());
        for (const auto& v : s->oneShots_) add(v, s->Volume() * v.volumeScale, false);
    }
    writer_.Write(out);
}

void AudioMixer::Advance(double seconds) {
    std::erase_if(sources_, [](const Ref<AudioSource>& r) { return r == nullptr; });
    if (seconds <= 0) return;
    // Mixing comes before the positions move, because Mix reads them as the start of the interval.
    if (writer_.IsOpen()) Mix(seconds);
    for (const auto& r : sources_) {
        AudioSource& s = *r.get();
        if (s.main_.clip) {
            s.main_.position += seconds * s.main_.clip->Frequency();
            if (!Settle(s.main_, s.Loop())) {
                // Noted before the voice is cleared, as the event takes its clip name from it.
                Note(s, Kind::End, s.main_);
                s.main_ = {};
            }
        }
        for (auto& v : s.oneShots_) {
            v.position += seconds * v.clip->Frequency();
            if (!Settle(v, false)) {
                Note(s, Kind::End, v);
                // Only marked here; erasing inside the loop would invalidate its iterators.
                v.clip.reset();
            }
        }
        std::erase_if(s.oneShots_, [](const AudioSource::Voice& v) { return v.clip == nullptr; });
    }
}

}  // namespace engine
