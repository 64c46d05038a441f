#pragma once
// A sound from a bundle: 16-bit PCM samples (interleaved channels) read from
// a WAV file, ready to hand to the audio layer.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace engine {

class AudioClip;

class AudioClipAsset : public Asset {
public:
    static constexpr AssetType kType = AssetType::AudioClip;
    AudioClipAsset(std::string name, int channels, int frequency, std::vector<std::int16_t> samples);
    std::string_view TypeName() const override { return "AudioClip"; }

    int Channels() const { return channels_; }
    int Frequency() const { return frequency_; }
    const std::vector<std::int16_t>& Samples() const { return samples_; }
    // Samples per channel.
    std::size_t SampleFrames() const { return channels_ > 0 ? samples_.size() / channels_ : 0; }
    float LengthSeconds() const;
    // A clip for the audio layer (float samples in [-1, 1]); null once the
    // asset has been destroyed or when it holds no samples.
    std::shared_ptr<AudioClip> MakeClip() const;

    // Accepts RIFF/WAVE files with 8- or 16-bit PCM; throws
    // std::invalid_argument naming what is wrong.
    static std::shared_ptr<AudioClipAsset> Decode(std::string name, std::span<const std::uint8_t> bytes);

protected:
    void ReleasePayload() override;

private:
    int channels_;
    int frequency_;
    std::vector<std::int16_t> samples_;
};

}  // namespace engine
