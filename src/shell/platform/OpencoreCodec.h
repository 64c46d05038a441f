#pragma once
// Voice codec: 8 kHz mono 16-bit speech to an AMR-NB file image (the "#!AMR\n"
// magic, then frames of one header byte and their speech bytes) and back. The
// frame coding is libopencore-amrnb's; this class owns the framing, the
// buffers and the failure answers.
//
// The output buffers are shared by every call and only grow: a call hands out
// the buffer itself, not a copy, so copy `size` elements out before the next
// call. One call at a time (main thread).
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class OpencoreCodec {
public:
    using Bytes = std::shared_ptr<std::vector<std::uint8_t>>;
    using Samples = std::shared_ptr<std::vector<std::int16_t>>;

    static constexpr int SAMPLE_FRAME_RATE = 8000;
    static constexpr std::string_view amr = "amr-codec";
    static constexpr int DEFAULT_ENCODE_OUTPUT_BUFFER_SIZE = 10240;  // bytes
    static constexpr int ENCODE_INPUT_PROCESS_BUFFER = 160;          // samples per frame
    static constexpr int ENCODE_PROCESS_BUFFER_SIZE = 500;           // bytes for one encoded frame
    static constexpr int DEFAULT_DECODE_OUTPUT_BUFFER_SIZE = 10240;  // samples
    static constexpr int DECODE_INPUT_PROCESS_BUFFER_SIZE = 32;      // header byte + at most 31
    static constexpr int DECODE_PROCESS_BUFFER_SIZE = 160;           // samples per decoded frame

    static constexpr std::array<std::uint8_t, 6> FileHeader{'#', '!', 'A', 'M', 'R', '\n'};
    // Speech bytes per frame type (the header byte's bits 3 to 6).
    static constexpr std::array<int, 16> sizes{12, 13, 15, 17, 19, 20, 26, 31, 5, 6, 5, 5, 0, 0, 0, 0};

    // Encodes whole 160-sample frames starting below `len` (a frame may take
    // samples past `len`, never past the input) with `mode` (0 = 4.75 kbit/s
    // .. 7 = 12.2 kbit/s). On success `output` is the shared encode buffer and
    // `size` its valid bytes, magic included. On failure false, null and 0.
    static bool encode(std::span<const std::int16_t> input, int len, int mode, Bytes& output, int& size);

    // Decodes the frames of the first `len` bytes of an AMR image (the six
    // magic bytes are skipped unread), stopping at the first frame type
    // without speech bytes. A frame cut short by the end of the input answers
    // false with null and 0; nothing past the input is read.
    static bool decode(std::span<const std::uint8_t> input, int len, Samples& output, int& size);

    // Current sizes of the shared output buffers (they only grow).
    static std::size_t EncodeBufferSize();
    static std::size_t DecodeBufferSize();
};
