/*
 * Reads and writes typed values one after another in byte arrays. Fixed-size reads go through
 * Take, which checks the remaining bytes and advances the position, while ReadString scans for its
 * own end; writes go through Grow, which extends the buffer and returns the place to fill. All
 * state sits in the caller's Reader or Writer. The data carries no type marks, so values must be
 * read in the order and widths in which they were written.
 */
#include "shell/net/LuaBitConverterHelper.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "shell/net/BigEndian.h"

namespace {
void RequireOpen(bool open, const char* what) {
    if (!open) throw std::logic_error(std::string("LuaBitConverterHelper: the ") + what + " is finished");
}
}  // namespace

// Copies the bytes, so the caller's array may change or go away while the reader is in use.
LuaBitConverterHelper::Reader LuaBitConverterHelper::OpenReader(std::span<const std::byte> content) {
    return Reader{{content.begin(), content.end()}, 0, true};
}

const std::byte* LuaBitConverterHelper::Take(Reader& reader, std::size_t count) {
    RequireOpen(reader.open, "reader");
    // The functions here keep position at or below the size, so this subtraction cannot wrap,
    // whereas position + count could for a huge count.
    if (reader.content.size() - reader.position < count) {
        throw EndOfStreamError("unable to read " + std::to_string(count) + " bytes at position " +
                               std::to_string(reader.position) + " of " + std::to_string(reader.content.size()));
    }
    const std::byte* at = reader.content.data() + reader.position;
    reader.position += count;
    return at;
}

std::int32_t LuaBitConverterHelper::ReadInt32(Reader& reader) { return BigEndian::LoadInt32(Take(reader, 4)); }

float LuaBitConverterHelper::ReadInt64(Reader& reader) {
    // A float has 24 significant bits, so 16777217 comes back as 16777216.
    return static_cast<float>(BigEndian::Load<std::int64_t>(Take(reader, 8)));
}

float LuaBitConverterHelper::ReadFloat(Reader& reader) { return BigEndian::LoadFloat(Take(reader, 4)); }

bool LuaBitConverterHelper::ReadBool(Reader& reader) { return *Take(reader, 1) != std::byte{0}; }

std::string LuaBitConverterHelper::ReadString(Reader& reader) {
    RequireOpen(reader.open, "reader");
    const auto begin = reader.content.begin() + static_cast<std::ptrdiff_t>(reader.position);
    const auto zero = std::find(begin, reader.content.end(), std::byte{0});
    // The throw leaves position where it was. Past this check begin is not the end, so &*begin
    // below is valid even for an empty string.
    if (zero == reader.content.end()) {
        throw EndOfStreamError("string at position " + std::to_string(reader.position) + " has no 0 byte before the end");
    }
    std::string text(reinterpret_cast<const char*>(&*begin), static_cast<std::size_t>(zero - begin));
    reader.position += text.size() + 1;
    return text;
}

void LuaBitConverterHelper::Seek(Reader& reader, std::int64_t offset) {
    RequireOpen(reader.open, "reader");
    const std::int64_t target = static_cast<std::int64_t>(reader.position) + offset;
    // A target equal to the size is allowed: the reader then stands at the end, and the next read
    // throws.
    if (target < 0 || target > static_cast<std::int64_t>(reader.content.size())) {
        throw EndOfStreamError("seek to " + std::to_string(target) + " leaves the content of " +
                               std::to_string(reader.content.size()) + " bytes");
    }
    reader.position = static_cast<std::size_t>(target);
}

// Has no open check, unlike FinishWrite, so it may be called again on a finished reader.
void LuaBitConverterHelper::FinishRead(Reader& reader) {
    reader.open = false;
    reader.content.clear();
    reader.position = 0;
}

LuaBitConverterHelper::Writer LuaBitConverterHelper::OpenWrite() { return Writer{}; }

// The pointer is good only until the next Grow, since resize may move the buffer, so callers fill
// it at once.
std::byte* LuaBitConverterHelper::Grow(Writer& writer, std::size_t count) {
    RequireOpen(writer.open, "writer");
    writer.buffer.resize(writer.buffer.size() + count);
    return writer.buffer.data() + writer.buffer.size() - count;
}

void LuaBitConverterHelper::WriteInt32(Writer& writer, std::int32_t value) { BigEndian::StoreInt32(Grow(writer, 4), value); }
void LuaBitConverterHelper::WriteInt16(Writer& writer, std::int32_t value) { WriteInt32(writer, value); }
void LuaBitConverterHelper::WriteInt64(Writer& writer, std::int64_t value) { BigEndian::Store(Grow(writer, 8), value); }
void LuaBitConverterHelper::WriteByte(Writer& writer, std::uint8_t value) { *Grow(writer, 1) = std::byte{value}; }
void LuaBitConverterHelper::WriteFloat(Writer& writer, float value) { BigEndian::StoreFloat(Grow(writer, 4), value); }
void LuaBitConverterHelper::WriteBool(Writer& writer, bool value) { WriteByte(writer, value ? 1 : 0); }

// ReadString stops at the first 0 byte, so a value with one inside reads back cut short.
void LuaBitConverterHelper::WriteString(Writer& writer, std::string_view value) {
    std::byte* at = Grow(writer, value.size() + 1);
    if (!value.empty()) std::memcpy(at, value.data(), value.size());
    at[value.size()] = std::byte{0};
}

// Moves the bytes out and leaves the writer closed; a second call throws instead of returning an
// empty array.
std::vector<std::byte> LuaBitConverterHelper::FinishWrite(Writer& writer) {
    RequireOpen(writer.open, "writer");
    writer.open = false;
    return std::exchange(writer.buffer, {});
}
