#pragma once
// Writes 16-bit PCM WAV files from float samples, so a person can listen to
// what the headless mixer played. The header's sizes are filled in on Close.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>

namespace engine {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False (nothing open) when the file cannot be created.
    bool Open(const std::filesystem::path& file, int sampleRate, int channels = 1);
    bool IsOpen() const { return out_.is_open(); }
    // Interleaved samples; values beyond [-1, 1] are clipped.
    void Write(std::span<const float> samples);
    std::uint64_t SamplesWritten() const { return samples_; }
    void Close();

private:
    void WriteHeader();
    std::ofstream out_;
    int sampleRate_ = 0;
    int channels_ = 1;
    std::uint64_t samples_ = 0;
};

}  // namespace engine
