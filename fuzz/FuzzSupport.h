#pragma once
// What every fuzz target shares: the entry macro, a property check that
// aborts (libFuzzer records an abort as a finding, the replay test dies on
// it), a scratch folder per process, and the engine log kept quiet.
//
// A target is written once:
//   CELLARS_FUZZ_TARGET(FuzzFrames) { ... return 0; }
// In the libFuzzer build it also becomes LLVMFuzzerTestOneInput; in the test
// build it is a plain function the corpus replay calls (FuzzTargets.h).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifdef CELLARS_LIBFUZZER
#define CELLARS_FUZZ_TARGET(fn)                                                            \
    int fn(const std::uint8_t* data, std::size_t size);                                  \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        return fn(data, size);                                                           \
    }                                                                                    \
    int fn(const std::uint8_t* data, std::size_t size)
#else
#define CELLARS_FUZZ_TARGET(fn) int fn(const std::uint8_t* data, std::size_t size)
#endif

namespace fuzz {

// Prints the broken property and aborts.
[[noreturn]] void Fail(std::string_view what);
inline void Check(bool holds, std::string_view what) {
    if (!holds) Fail(what);
}

// Turns the engine log's console output off once per process (inputs make
// thousands of expected error lines); FUZZ_LOG=1 keeps it on.
void QuietLog();

// Counts engine log errors while alive.
class ErrorCount {
public:
    ErrorCount();
    ~ErrorCount();
    ErrorCount(const ErrorCount&) = delete;
    ErrorCount& operator=(const ErrorCount&) = delete;
    int Errors() const;

private:
    int token_;
    int errors_ = 0;
};

// A folder of this process, on a memory file system when there is one. Made
// on first use and removed at exit.
const std::filesystem::path& ScratchRoot();
// An empty folder `name` below the scratch root (emptied when it exists).
std::filesystem::path FreshFolder(const std::string& name);

// Deterministic choices drawn from the input (split sizes, limits).
class Choices {
public:
    explicit Choices(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    // Uniform enough in [0, bound] for choosing sizes.
    std::size_t UpTo(std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(Next() % (bound + 1)); }

private:
    std::uint64_t state_;
};

std::string ToText(std::span<const std::uint8_t> bytes);

// Where a name from an archive or list lands below its folder ("a/b"), or
// nothing when it must be refused: "\\" counts as "/", "." steps vanish, ".."
// steps go up but never above the folder, absolute and drive names are out.
std::optional<std::string> InsideName(std::string name);

// What `decode` makes of an input: its result, or null when it refuses the
// input with std::invalid_argument and a reason. Anything else it throws, and
// a null result without an error, break the property.
template <class Decode>
auto Decoded(Decode decode) -> decltype(decode()) {
    try {
        auto made = decode();
        Check(made != nullptr, "decoding gave nothing and no error");
        return made;
    } catch (const std::invalid_argument& e) {
        Check(*e.what() != '\0', "refused without a reason");
        return nullptr;
    } catch (const std::exception& e) {
        Fail(std::string("decoding threw something other than invalid_argument: ") + e.what());
    }
}

}  // namespace fuzz
