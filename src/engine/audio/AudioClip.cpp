/*
 * Holds a fixed-size block of interleaved samples that starts silent. The constructor sizes the
 * block, SetData overwrites part of it, and MonoAt averages one frame's channels for playback.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {
// Called from the first member initialiser, so a bad size throws before data_ is allocated; a
// negative length cast to std::size_t would ask for a huge buffer.
int CheckedSize(int lengthSamples, int channels, int frequency) {
    if (lengthSamples < 0) throw std::invalid_argument("AudioClip: negative length " + std::to_string(lengthSamples));
    if (channels < 1) throw std::invalid_argument("AudioClip: channel count " + std::to_string(channels));
    if (frequency < 1) throw std::invalid_argument("AudioClip: frequency " + std::to_string(frequency));
    return lengthSamples;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency,
                                             bool stream) {
    return std::make_shared<AudioClip>(std::move(name), lengthSamples, channels, frequency, stream);
}

AudioClip::AudioClip(std::string name, int lengthSamples, int channels, int frequency, bool stream)
    : samples_(CheckedSize(lengthSamples, channels, frequency)),
      channels_(channels),
      frequency_(frequency),
      stream_(stream),
      data_(static_cast<std::size_t>(lengthSamples) * static_cast<std::size_t>(channels), 0.0f) {
    SetName(std::move(name));
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples) {
    if (offsetSamples < 0) return false;
    std::size_t start = static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(channels_);
    // Subtracting after the first test keeps the sum from wrapping. With 10 stereo frames (20
    // floats), offset 8 starts at 16 and at most 4 floats fit.
    if (start > data_.size() || data.size() > data_.size() - start) return false;
    // NaN is tested separately because std::clamp would let it through.
    std::transform(data.begin(), data.end(), data_.begin() + static_cast<std::ptrdiff_t>(start),
                   [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f); });
    return true;
}

float AudioClip::MonoAt(std::int64_t frame) const {
    if (frame < 0 || frame >= samples_) return 0.0f;
    std::size_t at = static_cast<std::size_t>(frame) * static_cast<std::size_t>(channels_);
    float sum = 0;
    for (int c = 0; c < channels_; ++c) sum += data_[at + static_cast<std::size_t>(c)];
    return sum / static_cast<float>(channels_);
}

}  // namespace engine
