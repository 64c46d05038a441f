/*
 * Gives the fuzz entry points one shared signature and lists them in a compile-time table that
 * pairs each name with its function. A new target needs both a declaration and a row here.
 */
#pragma once
// Every fuzz target, by the name of its corpus folder (fuzz/corpus/<name>).
// The libFuzzer programs are named fuzz_<name>.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

int FuzzBundle(const std::uint8_t* data, std::size_t size);
int FuzzFrames(const std::uint8_t* data, std::size_t size);
int FuzzGzip(const std::uint8_t* data, std::size_t size);
int FuzzMd5List(const std::uint8_t* data, std::size_t size);
int FuzzScene(const std::uint8_t* data, std::size_t size);
int FuzzTemplate(const std::uint8_t* data, std::size_t size);
int FuzzUnzip(const std::uint8_t* data, std::size_t size);
int FuzzVersionResponse(const std::uint8_t* data, std::size_t size);

namespace fuzz {

struct Target {
    std::string_view name;
    // Findings do not travel in the result: FuzzBundle, for one, returns 0 and reports through
    // fuzz::Check.
    int (*run)(const std::uint8_t*, std::size_t);
};

// The element count is deduced from the rows.
inline constexpr std::array kTargets{
    Target{"bundle", &FuzzBundle},
    Target{"frames", &FuzzFrames},
    Target{"gzip", &FuzzGzip},
    Target{"md5_list", &FuzzMd5List},
    Target{"scene", &FuzzScene},
    Target{"template", &FuzzTemplate},
    Target{"unzip", &FuzzUnzip},
    Target{"version_response", &FuzzVersionResponse},
};

}  // namespace fuzz
