/*
 * Turns WAV bytes into 16-bit samples and, on request, into a float clip for the audio layer.
 * Decode walks the chunks, checks the format, widens 8-bit data and builds the asset; MakeClip
 * later scales a copy of those samples. ReleasePayload empties them, after which LengthSeconds
 * gives zero.
 */
#include "engine/assets/AudioClipAsset.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

AudioClipAsset::AudioClipAsset(std::string name, int channels, int frequency, std::vector<std::int16_t> samples)
    : Asset(std::move(name), kType), channels_(channels), frequency_(frequency), samples_(std::move(samples)) {}

// Counts frames rather than samples, so stereo isn't doubled: 88200 samples in 2 channels at 44100
// Hz last 1 second.
float AudioClipAsset::LengthSeconds() const {
    return frequency_ > 0 ? static_cast<float>(SampleFrames()) / static_cast<float>(frequency_) : 0.0f;
}

std::shared_ptr<AudioClip> AudioClipAsset::MakeClip() const {
    if (IsDestroyed() || samples_.empty()) return nullptr;
    auto clip = AudioClip::Create(Name(), static_cast<int>(SampleFrames()), channels_, frequency_, false);
    std::vector<float> data(samples_.size());
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
    for (std::size_t i = 0; i < samples_.size(); ++i) data[i] = static_cast<float>(samples_[i]) / 32768.0f;
    clip->SetData(data, 0);
    return clip;
}

std::shared_ptr<AudioClipAsset> AudioClipAsset::Decode(std::string name, std::span<const std::uint8_t> bytes) {
    auto le16 = [&](std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    auto le32 = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) | (std::uint32_t{bytes[at + 2]} << 16) |
               (std::uint32_t{bytes[at + 3]} << 24);
    };
    auto tag = [&](std::size_t at, const char* t) { return std::memcmp(bytes.data() + at, t, 4) == 0; };
    if (bytes.size() < 12 || !tag(0, "RIFF") || !tag(8, "WAVE")) throw std::invalid_argument("not a WAV file");

    int channels = 0, frequency = 0, bits = 0;
    std::span<const std::uint8_t> data;
    bool haveData = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint64_t size = le32(at + 4);
        std::size_t body = at + 8;
        // The loop condition keeps body within the buffer, so this subtraction can't wrap.
        if (size > bytes.size() - body) throw std::invalid_argument("truncated WAV chunk");
        if (tag(at, "fmt ")) {
            if (size < 16) throw std::invalid_argument("WAV format chunk too short");
            if (le16(body) != 1) throw std::invalid_argument("WAV file is not PCM");
            channels = le16(body + 2);
            frequency = static_cast<int>(le32(body + 4));
            bits = le16(body + 14);
        } else if (tag(at, "data")) {
            data = bytes.subspan(body, size);
            haveData = true;
        }
        // Chunks are padded to an even length: a 5-byte body at 20 puts the next header at 26.
        at = body + size + (size & 1);
    }
    // Both stay zero until a format chunk is read, and the chunks may come in either order, hence
    // the checks after the loop.
    if (channels <= 0 || frequency <= 0) throw std::invalid_argument("WAV file has no format chunk");
    if (bits != 8 && bits != 16) throw std::invalid_argument("WAV samples must be 8 or 16 bits, not " + std::to_string(bits));
    if (!haveData) throw std::invalid_argument("WAV file has no data chunk");

    std::vector<std::int16_t> samples;
    if (bits == 16) {
        samples.resize(data.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    } else {
        samples.reserve(data.size());
        // 8-bit WAV samples are unsigned with silence at 128: 128 becomes 0, 0 becomes -32768 and
        // 255 becomes 32512.
        for (std::uint8_t b : data) samples.push_back(static_cast<std::int16_t>((b - 128) * 256));
    }
    return std::make_shared<AudioClipAsset>(std::move(name), channels, frequency, std::move(samples));
}

// Swapping with an empty vector gives the memory back, which clear() need not do.
void AudioClipAsset::ReleasePayload() { std::vector<std::int16_t>().swap(samples_); }

}  // namespace engine
