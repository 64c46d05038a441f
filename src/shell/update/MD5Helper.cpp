/*
 * Computes MD5 digests with OpenSSL and returns them as upper-case hex text. The stream and file
 * overloads read 256 KiB chunks, the array overload passes its bytes in one piece, and all feed a
 * local Md5 object whose Finish formats the result through MD5ByteToStr. Read and open failures
 * are logged and give an empty string, while a crypto library without MD5 makes the Md5
 * constructor throw, so callers have two kinds of failure to handle.
 */
#include "shell/update/MD5Helper.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "engine/core/Log.h"

namespace {

// Large reads keep the digest, not the system calls, the bottleneck.
constexpr std::size_t kReadChunk = 256 * 1024;

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct MdDeleter {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

// One incremental digest; the algorithm is fetched explicitly so that no
// implicit provider lookup runs per digest.
class Md5 {
public:
    Md5() : md_(EVP_MD_fetch(nullptr, "MD5", nullptr)), ctx_(EVP_MD_CTX_new()) {
        if (!md_ || !ctx_ || EVP_DigestInit_ex(ctx_.get(), md_.get(), nullptr) != 1)
            throw std::runtime_error("MD5 is not available from the crypto library");
    }
    void Update(const void* data, std::size_t size) {
        // An empty span may carry a null pointer, so zero-size updates never reach the library.
        if (size != 0) EVP_DigestUpdate(ctx_.get(), data, size);
    }
    // Ends the digest: the context takes no more data afterwards, so call it once, after the last
    // Update.
    std::string Finish() {
        std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        EVP_DigestFinal_ex(ctx_.get(), digest.data(), &length);
        // The array has room for the largest digest; length cuts it to the 16 bytes MD5 writes,
        // giving 32 digits.
        return MD5Helper::MD5ByteToStr(std::span(digest.data(), length));
    }

private:
    std::unique_ptr<EVP_MD, MdDeleter> md_;
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx_;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string MD5Helper::ComputeMD5(std::istream& content) {
    Md5 md5;
    std::vector<char> buffer(kReadChunk);
    while (content) {
        content.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the fail bit, yet gcount still counts its
        // bytes: 300 KiB arrives as 262144 and then 45056 bytes.
        md5.Update(buffer.data(), static_cast<std::size_t>(content.gcount()));
    }
    // Reaching the end also sets the fail bit, so only bad() tells a read error from a normal end.
    if (content.bad()) {
        engine::Log::Error("ComputeMD5: read error in the stream");
        return {};
    }
    return md5.Finish();
}

std::string MD5Helper::ComputeMD5(std::span<const std::uint8_t> content) {
    Md5 md5;
    md5.Update(content.data(), content.size());
    return md5.Finish();
}

std::string MD5Helper::ComputeFileMD5(const std::filesystem::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        engine::Log::Error("ComputeMD5: cannot open " + file.string() + ": " + std::strerror(errno));
        return {};
    }
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Md5 md5;
    std::vector<char> buffer(kReadChunk);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the call before any byte was read, so the same read is
            // repeated.
            if (errno == EINTR) continue;
            engine::Log::Error("ComputeMD5: cannot read " + file.string() + ": " + std::strerror(errno));
            return {};
        }
        md5.Update(buffer.data(), static_cast<std::size_t>(n));
    }
    return md5.Finish();
}

std::string MD5Helper::MD5ByteToStr(std::span<const std::uint8_t> md5Value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(md5Value.size() * 2);
    for (const std::uint8_t b : md5Value) {
        // High half first, and small values keep their zero: 0x0A becomes "0A".
        text += kHex[b >> 4];
        text += kHex[b & 0x0F];
    }
    return text;
}
