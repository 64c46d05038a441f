#pragma once
// A sound held in memory: interleaved float samples in [-1, 1], a channel
// count and a sample rate. Shared by the sources that play it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class AudioClip : public Object {
public:
    // `lengthSamples` frames of `channels` samples each, silent until SetData.
    // Throws std::invalid_argument for a negative length, no channels or a
    // rate that is not positive.
    static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency,
                                             bool stream);
    AudioClip(std::string name, int lengthSamples, int channels, int frequency, bool stream);
    std::string_view TypeName() const override { return "AudioClip"; }

    // Copies `data` (interleaved) in from frame `offsetSamples`; false when it
    // does not fit, and nothing is copied then. Values are clamped to [-1, 1].
    bool SetData(std::span<const float> data, int offsetSamples);
    std::span<const float> Data() const { return data_; }

    int Samples() const { return samples_; }  // frames per channel
    int Channels() const { return channels_; }
    int Frequency() const { return frequency_; }
    bool Streamed() const { return stream_; }
    // Seconds.
    double Length() const { return static_cast<double>(samples_) / frequency_; }
    // One frame mixed down to mono; frames outside the clip are silent.
    float MonoAt(std::int64_t frame) const;

private:
    int samples_;
    int channels_;
    int frequency_;
    bool stream_;
    std::vector<float> data_;
};

}  // namespace engine
