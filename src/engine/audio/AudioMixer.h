#pragma once
// The world's headless mixer (World::Service<AudioMixer>()). After every frame
// it advances each source's voices by the frame's real time, ends voices that
// ran out, and keeps a record of what started, stopped and ended, so tests and
// tools can see what played. It can also mix everything to a WAV file.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Object.h"

namespace engine {

class World;

class AudioMixer {
public:
    explicit AudioMixer(World& world);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    enum class Kind { Play, OneShot, Stop, End };
    struct Event {
        double time = 0;     // engine real time of the frame
        std::string source;  // the source's scene object name
        std::string clip;
        Kind kind = Kind::Play;
        float volume = 0;    // effective volume: source volume times the voice's scale
        bool loop = false;
    };
    const std::vector<Event>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    // Voices sounding now, over every source.
    std::size_t ActiveVoiceCount() const;

    // Mixes to mono 16-bit WAV from the next frame on; false when the file
    // cannot be created. Stop (or the world's end) finishes the file.
    bool StartRecording(const std::filesystem::path& file, int sampleRate = 22050);
    void StopRecording() { writer_.Close(); }
    bool IsRecording() const { return writer_.IsOpen(); }

    // Advances every voice by `seconds` (the frame hook passes the frame's real time).
    void Advance(double seconds);

    // Called by AudioSource.
    void Add(AudioSource& source);
    void Note(const AudioSource& source, Kind kind, const AudioSource::Voice& voice);

private:
    void Mix(double seconds);
    World& world_;
    int hook_;
    std::vector<Ref<AudioSource>> sources_;
    std::vector<Event> events_;
    WavWriter writer_;
    int sampleRate_ = 22050;
    double pendingFrames_ = 0;  // fraction of an output frame carried to the next mix
};

}  // namespace engine
