/*
 * Streams float samples to a 16-bit PCM file. Open writes a header with a data size of zero, Write
 * appends samples and counts them, and Close goes back to the start to write the header again with
 * the final count.
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {
void Put(std::ofstream& out, std::uint32_t v, int bytes) {
    // For example, 22050 (0x5622) in 4 bytes is written as 22 56 00 00.
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));  // little-endian
}
}  // namespace

bool WavWriter::Open(const std::filesystem::path& file, int sampleRate, int channels) {
    // Finishes a file still open, before its count and format are replaced.
    Close();
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) return false;
    sampleRate_ = sampleRate;
    channels_ = channels;
    samples_ = 0;
    WriteHeader();
    return true;
}

void WavWriter::WriteHeader() {
    // Sizes beyond 4 GiB do not fit the format; they are capped.
    std::uint64_t dataBytes = std::min<std::uint64_t>(samples_ * 2, 0xFFFFFFFFull - 36);
    out_.write("RIFF", 4);
    // Counts the 36 header bytes after this field plus the data; the cap above leaves room for
    // them in 32 bits.
    Put(out_, static_cast<std::uint32_t>(36 + dataBytes), 4);
    out_.write("WAVEfmt ", 8);
    Put(out_, 16, 4);  // PCM format chunk size
    Put(out_, 1, 2);   // PCM
    Put(out_, static_cast<std::uint32_t>(channels_), 2);
    Put(out_, static_cast<std::uint32_t>(sampleRate_), 4);
    Put(out_, static_cast<std::uint32_t>(sampleRate_ * channels_ * 2), 4);  // bytes per second
    Put(out_, static_cast<std::uint32_t>(channels_ * 2), 2);                // block align
    Put(out_, 16, 2);                                                       // bits per sample
    out_.write("data", 4);
    Put(out_, static_cast<std::uint32_t>(dataBytes), 4);
}

void WavWriter::Write(std::span<const float> samples) {
    if (!IsOpen()) return;
    std::vector<char> bytes;
    bytes.reserve(samples.size() * 2);
    for (float s : samples) {
        float c = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        // Scaling by 32767 keeps both ends in range: 1 becomes 32767 and -1 becomes -32767.
        auto v = static_cast<std::int16_t>(std::lround(c * 32767.0f));
        auto u = static_cast<std::uint16_t>(v);
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    samples_ += samples.size();
}

void WavWriter::Close() {
    if (!IsOpen()) return;
    // The header has a fixed length, so rewriting it leaves the samples intact.
    out_.seekp(0);
    WriteHeader();
    out_.close();
}

}  // namespace engine
