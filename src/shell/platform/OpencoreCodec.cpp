/*
 * Turns 16-bit samples into an AMR file image and back, one frame at a time, through the library's
 * encoder and decoder. Each call makes its own codec state but works in one shared set of buffers:
 * a frame is copied into a small input array, coded into a process array and appended to the
 * output buffer, which is enlarged when the frame does not fit. Results are set only after the
 * last frame, so an early failure leaves the null and 0 written at the start.
 */
#include "shell/platform/OpencoreCodec.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

namespace {

// The codec's buffers, made once and shared by every call (the class is
// non-reentrant by design: callers copy out before the next call).
struct Buffers {
    OpencoreCodec::Bytes encodeOutput =
        std::make_shared<std::vector<std::uint8_t>>(OpencoreCodec::DEFAULT_ENCODE_OUTPUT_BUFFER_SIZE);
    std::array<std::int16_t, OpencoreCodec::ENCODE_INPUT_PROCESS_BUFFER> encodeInput{};
    std::array<std::uint8_t, OpencoreCodec::ENCODE_PROCESS_BUFFER_SIZE> encodeProcess{};
    OpencoreCodec::Samples decodeOutput =
        std::make_shared<std::vector<std::int16_t>>(OpencoreCodec::DEFAULT_DECODE_OUTPUT_BUFFER_SIZE);
    std::array<std::uint8_t, OpencoreCodec::DECODE_INPUT_PROCESS_BUFFER_SIZE> decodeInput{};
    std::array<std::int16_t, OpencoreCodec::DECODE_PROCESS_BUFFER_SIZE> decodeProcess{};
};

Buffers& buffers() {
    static Buffers b;
    return b;
}

// Replaces `buffer` by one twice as long (holding the old content) until
// `need` more elements fit after `used`. A buffer handed out earlier keeps its
// old storage, so a caller still reading it is not pulled from under.
template <class T>
void Reserve(std::shared_ptr<std::vector<T>>& buffer, std::size_t used, std::size_t need) {
    // `used` must not exceed the current size, or the unsigned subtraction wraps round. With 10240
    // elements all used and 160 more needed, the size doubles once to 20480; only the used
    // elements are copied over.
    if (buffer->size() - used >= need) return;
    std::size_t size = buffer->size();
    while (size - used < need) size *= 2;
    auto grown = std::make_shared<std::vector<T>>(size);
    std::copy_n(buffer->begin(), used, grown->begin());
    buffer = std::move(grown);
}

// Frees the library's state on every way out of a call, including the early returns and a
// bad_alloc. A new state for each call also keeps one recording's coding history out of the next.
struct EncoderState {
    void* state = Encoder_Interface_init(0);  // DTX off
    ~EncoderState() {
        if (state) Encoder_Interface_exit(state);
    }
};
struct DecoderState {
    void* state = Decoder_Interface_init();
    ~DecoderState() {
        if (state) Decoder_Interface_exit(state);
    }
};

}  // namespace

bool OpencoreCodec::encode(std::span<const std::int16_t> input, int len, int mode, Bytes& output, int& size) {
    output = nullptr;
    size = 0;
    // The library indexes its tables by mode: anything else is out of its range.
    if (mode < MR475 || mode > MR122) return false;
    try {
        Buffers& b = buffers();
        std::copy(FileHeader.begin(), FileHeader.end(), b.encodeOutput->begin());
        EncoderState encoder;
        if (!encoder.state) return false;
        std::size_t pos = FileHeader.size();
        const std::size_t frame = ENCODE_INPUT_PROCESS_BUFFER;
        // Since start moves on only after a whole frame was there, input.size() - start cannot
        // wrap. With 400 samples and len 200, the frames at 0 and 160 are encoded; at 320 the loop
        // ends, and a remainder shorter than a frame is dropped.
        for (std::size_t start = 0; static_cast<long long>(start) < len && input.size() - start >= frame;
             start += frame) {
            std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(start), frame, b.encodeInput.begin());
            int n = Encoder_Interface_Encode(encoder.state, static_cast<Mode>(mode), b.encodeInput.data(),
                                             b.encodeProcess.data(), 0);
            // Checked before the count is used as a copy length; a negative one would become huge
            // as size_t.
            if (n < 0 || n > ENCODE_PROCESS_BUFFER_SIZE) return false;
            // This may replace the shared pointer, so the write position is taken from
            // encodeOutput afterwards; an iterator kept from before would point into the old
            // storage.
            Reserve(b.encodeOutput, pos, static_cast<std::size_t>(n));
            std::copy_n(b.encodeProcess.begin(), n, b.encodeOutput->begin() + static_cast<std::ptrdiff_t>(pos));
            pos += static_cast<std::size_t>(n);
        }
        output = b.encodeOutput;
        size = static_cast<int>(pos);
        return true;
    } catch (const std::bad_alloc&) {
        output = nullptr;
        size = 0;
        return false;
    }
}

bool OpencoreCodec::decode(std::span<const std::uint8_t> input, int len, Samples& output, int& size) {
    output = nullptr;
    size = 0;
    try {
        Buffers& b = buffers();
        DecoderState decoder;
        if (!decoder.state) return false;
        std::size_t pos = FileHeader.size();
        std::size_t count = 0;
        // A len of 6 or less skips the loop and succeeds with no samples, whatever the input
        // holds.
        while (static_cast<long long>(pos) < len) {
            if (pos >= input.size()) return false;  // `len` claims bytes the input does not have
            const std::uint8_t header = input[pos];
            // The mask keeps the index within the 16 entries. A header of 0x3C gives (0x3C >> 3) &
            // 15 = 7 and so 31 speech bytes, which with the header fill the 32-byte decodeInput
            // exactly.
            const auto n = static_cast<std::size_t>(sizes[(header >> 3) & 15]);
            if (n == 0) break;
            b.decodeInput[0] = header;
            ++pos;
            // A header with nothing after it ends decoding and keeps the samples so far, whereas a
            // frame with some but too few speech bytes fails the call.
            if (pos >= input.size()) break;
            if (input.size() - pos < n) return false;  // the last frame is cut short
            std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(pos), n, b.decodeInput.begin() + 1);
            Decoder_Interface_Decode(decoder.state, b.decodeInput.data(), b.decodeProcess.data(), 0);
            Reserve(b.decodeOutput, count, DECODE_PROCESS_BUFFER_SIZE);
            std::copy(b.decodeProcess.begin(), b.decodeProcess.end(),
                      b.decodeOutput->begin() + static_cast<std::ptrdiff_t>(count));
            count += DECODE_PROCESS_BUFFER_SIZE;
            pos += n;
        }
        output = b.decodeOutput;
        size = static_cast<int>(count);
        return true;
    } catch (const std::bad_alloc&) {
        output = nullptr;
        size = 0;
        return false;
    }
}

std::size_t OpencoreCodec::EncodeBufferSize() { return buffers().encodeOutput->size(); }
std::size_t OpencoreCodec::DecodeBufferSize() { return buffers().decodeOutput->size(); }
