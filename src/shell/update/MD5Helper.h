#pragma once
// MD5 digests of downloaded packages and configuration files, written as
// digest text: 32 upper-case hexadecimal digits (callers lower-case it before
// comparing). Stateless and callable from any thread.
#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <string>

class MD5Helper {
public:
    // MD5 of the bytes from the stream's current position to its end. On a
    // read error it logs one line and answers "".
    static std::string ComputeMD5(std::istream& content);
    // MD5 of the whole array.
    static std::string ComputeMD5(std::span<const std::uint8_t> content);
    // MD5 of a whole file; "" (and one log line) when it cannot be read.
    static std::string ComputeFileMD5(const std::filesystem::path& file);

    // Digest text of any byte array: two upper-case hex digits per byte.
    static std::string MD5ByteToStr(std::span<const std::uint8_t> md5Value);
};
