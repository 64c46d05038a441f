/*
 * Writes a whole file by way of a hidden temporary one beside the target. The order is what
 * protects the old content: permissions, bytes and fsync come first, and only then does the rename
 * put the new file in place. A failure before or at the rename removes the temporary file and
 * reports the first step that went wrong.
 */
#include "engine/io/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

std::string Reason(std::string_view step, int err) {
    return std::string(step) + ": " + std::strerror(err);
}

// One write may take fewer bytes than asked, so the loop continues from what was accepted: 10
// bytes with 4 taken leaves 6 for the next call. On failure errno is left as write set it, for the
// caller to report.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable.
void SyncFolder(const fs::path& folder) {
    // A bare file name has an empty parent path, which stands for the current directory.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool AtomicFile::Write(const fs::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
    fs::path folder = path.parent_path();
    // mkstemp wants a writable, NUL-terminated template ending in XXXXXX.
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = Reason("cannot create a temporary file", errno);
        return false;
    }
    // mkstemp has filled in the template in place, so this now points at the real name, inside the
    // buffer of `name`.
    const char* temp = name.data();

    // Keep the permissions of the file being replaced; new files get 0644
    // rather than mkstemp's 0600.
    struct stat old {};
    // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
    mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;

    bool ok = true;
    if (::fchmod(fd, mode) != 0) {
        error = Reason("chmod", errno);
        ok = false;
    } else if (!WriteAll(fd, bytes)) {
        error = Reason("write", errno);
        ok = false;
    } else if (::fsync(fd) != 0) {
        error = Reason("fsync", errno);
        ok = false;
    }
    // The descriptor is closed whatever happened before, but an earlier error is kept because it
    // is the cause.
    if (::close(fd) != 0 && ok) {
        error = Reason("close", errno);
        ok = false;
    }
    if (ok && ::rename(temp, path.c_str()) != 0) {
        error = Reason("rename", errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp);
        return false;
    }
    // The new content is already in place here, so a folder that can't be synced doesn't turn the
    // result into a failure.
    SyncFolder(folder);
    return true;
}

bool AtomicFile::Write(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::string error;
    if (Write(path, bytes, error)) return true;
    Log::Error("AtomicFile: cannot write " + path.string() + ": " + error);
    return false;
}

bool AtomicFile::Write(const fs::path& path, std::string_view text) {
    return Write(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace engine
