#pragma once
// Big-endian readers and writers over byte arrays, for building and reading
// message content. Integers are two's complement, floats IEEE 754.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Reading past the end of the content.
class EndOfStreamError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

class LuaBitConverterHelper {
public:
    struct Reader {
        std::vector<std::byte> content;
        std::size_t position = 0;
        bool open = true;
    };
    struct Writer {
        std::vector<std::byte> buffer;
        bool open = true;
    };

    static Reader OpenReader(std::span<const std::byte> content);
    static std::int32_t ReadInt32(Reader& reader);
    // Reads 8 bytes; large values lose precision in the float.
    static float ReadInt64(Reader& reader);
    static float ReadFloat(Reader& reader);
    static bool ReadBool(Reader& reader);
    // Bytes up to the next 0 byte (which is consumed, not returned).
    static std::string ReadString(Reader& reader);
    // Moves by offset bytes from the current position; throws when that
    // leaves the content.
    static void Seek(Reader& reader, std::int64_t offset);
    static void FinishRead(Reader& reader);

    static Writer OpenWrite();
    static void WriteInt32(Writer& writer, std::int32_t value);
    // Written as 4 bytes, exactly like WriteInt32: peers read it so.
    static void WriteInt16(Writer& writer, std::int32_t value);
    static void WriteInt64(Writer& writer, std::int64_t value);
    static void WriteByte(Writer& writer, std::uint8_t value);
    static void WriteFloat(Writer& writer, float value);
    static void WriteBool(Writer& writer, bool value);
    // The UTF-8 bytes and one 0 byte, no length prefix.
    static void WriteString(Writer& writer, std::string_view value);
    static std::vector<std::byte> FinishWrite(Writer& writer);

private:
    static const std::byte* Take(Reader& reader, std::size_t count);
    static std::byte* Grow(Writer& writer, std::size_t count);
};
