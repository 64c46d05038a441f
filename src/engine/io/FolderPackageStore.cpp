/*
 * Serves package files straight from a directory using POSIX calls. Every request first goes
 * through Resolve, which normalizes the path and joins it to the root, so a refused path never
 * gets as far as the disk. Read and Open then share OpenRegular, which yields an owned descriptor
 * together with the size; Read drains it into a vector, while Open passes it on to a stream that
 * reads on demand.
 */
#include "engine/io/FolderPackageStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Owns a POSIX file descriptor.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice, perhaps after its number had been reused.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void LogReadError(const std::filesystem::path& file, int err) {
    Log::Error("PackageStore: cannot read " + file.string() + ": " + std::strerror(err));
}

// Opens a regular file; null when missing or not a file. Failures other than
// "missing" are logged, since they point at a broken package.
std::unique_ptr<Fd> OpenRegular(const std::filesystem::path& file, std::uint64_t& size) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is a plain file, which counts as missing just
        // like ENOENT.
        if (errno != ENOENT && errno != ENOTDIR && errno != EISDIR) LogReadError(file, errno);
        return nullptr;
    }
    // Ownership is taken before the checks below, so their early returns close the descriptor.
    auto owned = std::make_unique<Fd>(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        LogReadError(file, errno);
        return nullptr;
    }
    // Opening a folder read-only succeeds on POSIX systems, so folders are turned away here,
    // without a log line.
    if (!S_ISREG(st.st_mode)) return nullptr;
    size = static_cast<std::uint64_t>(st.st_size);
    return owned;
}

// Owns its descriptor, so it can outlive the store that opened it. The size is the one measured at
// opening and doesn't follow later changes to the file.
class FolderStream final : public PackageStream {
public:
    FolderStream(std::unique_ptr<Fd> fd, std::uint64_t size, std::filesystem::path file)
        : fd_(std::move(fd)), size_(size), file_(std::move(file)) {}

    std::size_t Read(std::span<std::uint8_t> into) override {
        // A failure is final: later calls return 0 without trying again, and the error is logged
        // once.
        if (failed_ || into.empty()) return 0;
        for (;;) {
            ssize_t n = ::read(fd_->get(), into.data(), into.size());
            if (n >= 0) {
                position_ += static_cast<std::uint64_t>(n);
                return static_cast<std::size_t>(n);
            }
            // A signal interrupted the call before any data arrived, so this is no error and the
            // read is repeated.
            if (errno == EINTR) continue;
            failed_ = true;
            LogReadError(file_, errno);
            return 0;
        }
    }
    std::uint64_t Size() const override { return size_; }
    std::uint64_t Position() const override { return position_; }
    bool Failed() const override { return failed_; }

private:
    std::unique_ptr<Fd> fd_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    bool failed_ = false;
    std::filesystem::path file_;
};

}  // namespace

FolderPackageStore::FolderPackageStore(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::filesystem::path> FolderPackageStore::Resolve(std::string_view path) const {
    auto normal = NormalizePath(path);
    if (!normal) return std::nullopt;
    return root_ / *normal;
}

bool FolderPackageStore::Exists(std::string_view path) const {
    auto file = Resolve(path);
    if (!file) return false;
    std::error_code ec;
    // The error_code overload keeps file system errors from throwing; they come out as false.
    return std::filesystem::is_regular_file(*file, ec);
}

std::uint64_t FolderPackageStore::Size(std::string_view path) const {
    auto file = Resolve(path);
    if (!file) return 0;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*file, ec)) return 0;
    auto size = std::filesystem::file_size(*file, ec);
    return ec ? 0 : size;
}

std::optional<std::vector<std::uint8_t>> FolderPackageStore::Read(std::string_view path) const {
    auto file = Resolve(path);
    if (!file) return std::nullopt;
    std::uint64_t size = 0;
    auto fd = OpenRegular(*file, size);
    if (!fd) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    // Reads up to the size measured at opening, as one call may return less; bytes appended since
    // then are not picked up.
    while (done < bytes.size()) {
        ssize_t n = ::read(fd->get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            LogReadError(*file, errno);
            return std::nullopt;
        }
        if (n == 0) break;  // the file shrank while we read it
        done += static_cast<std::size_t>(n);
    }
    // Cuts off the zero-filled tail if the file ended early. An empty file yields an empty vector,
    // which differs from the nullopt of a missing one.
    bytes.resize(done);
    return bytes;
}

std::unique_ptr<PackageStream> FolderPackageStore::Open(std::string_view path) const {
    auto file = Resolve(path);
    if (!file) return nullptr;
    std::uint64_t size = 0;
    auto fd = OpenRegular(*file, size);
    if (!fd) return nullptr;
    return std::make_unique<FolderStream>(std::move(fd), size, std::move(*file));
}

std::string FolderPackageStore::Describe() const { return "folder " + root_.string(); }

}  // namespace engine
