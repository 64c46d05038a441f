#pragma once
#include <cstdint>

// Text encodings LoadManager::LoadText can decode into the UTF-8 strings the
// shell works with.
enum class TextEncoding : std::int32_t {
    UTF8 = 0,
    ASCII = 1,   // bytes above 0x7F become '?'
    Latin1 = 2,  // ISO-8859-1, each byte one code point
};
