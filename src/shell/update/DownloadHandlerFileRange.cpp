/*
 * Streams a response body onto the end of a file and continues a partial one. The constructor
 * measures the file and asks for the rest; ReceiveContentLength compares the answer with that
 * request and may empty the file or set refuse_; ReceiveData then appends chunks and measures
 * speed. LocalFileSize is the length the response builds on and the point DropOverLimit cuts back
 * to, while CurFileSize grows with each accepted chunk. Clean closes the stream once, whether
 * completion, Dispose or the destructor comes first.
 */
#include "shell/update/DownloadHandlerFileRange.h"

#include <charconv>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"

namespace fs = std::filesystem;

namespace {

double EngineTime() {
    if (engine::World* world = Facade::GetWorld()) return world->Time().unscaledTime;
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::optional<std::int64_t> ParseInt64(std::string_view text, std::string& error) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::int64_t value = 0;
    // The whole text must be the number: " 12 " gives 12 after trimming, while "12a" leaves end
    // short of the text's end and is refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        error = ec == std::errc::result_out_of_range ? "the value is out of range" : "not a decimal integer";
        return std::nullopt;
    }
    return value;
}

// First byte of a "Content-Range: bytes a-b/c" value.
std::optional<std::int64_t> RangeStart(const std::string& value) {
    std::string_view v = value;
    if (!v.starts_with("bytes ")) return std::nullopt;
    v.remove_prefix(6);
    const auto dash = v.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string ignored;
    return ParseInt64(v.substr(0, dash), ignored);
}

}  // namespace

DownloadHandlerFileRange::DownloadHandlerFileRange(fs::path path, const std::shared_ptr<engine::HttpRequest>& request,
                                                   ProgressDelegate progressDelegate, Clock clock)
    : engine::DownloadHandler(kReceiveBufferSize),
      Path(std::move(path)),
      Request(request),
      onProgress(std::move(progressDelegate)),
      clock_(clock ? std::move(clock) : Clock(&EngineTime)) {
    // Cleared so that a failed open is not explained by an error left over from an earlier call.
    errno = 0;
    FileStream.open(Path, std::ios::binary | std::ios::app);
    if (!FileStream.is_open()) {
        openError_ = errno != 0 ? std::strerror(errno) : "unknown error";
        engine::Log::Error("cannot open " + Path.string() + " for writing: " + openError_);
    }
    // Measured after the open, which creates a missing file, so a new download starts at 0. A size
    // that cannot be read counts as 0 too, and no range is then requested.
    std::error_code ec;
    const auto size = fs::file_size(Path, ec);
    LocalFileSize = ec ? 0 : static_cast<std::int64_t>(size);
    CurFileSize = LocalFileSize;
    // Byte positions count from zero: with 500 bytes held, the last is 499 and "bytes=500-" asks
    // for the next one onwards.
    if (LocalFileSize >= 1 && request) request->SetRequestHeader("Range", "bytes=" + std::to_string(LocalFileSize) + "-");
}

DownloadHandlerFileRange::~DownloadHandlerFileRange() { Dispose(); }

long DownloadHandlerFileRange::ResponseCode() const {
    // The request is held weakly and may be gone. The 0 returned then matches neither 200, 206 nor
    // an error status in the checks below.
    auto r = Request.lock();
    return r ? r->ResponseCode() : 0;
}

std::optional<std::string> DownloadHandlerFileRange::ResponseHeader(const char* name) const {
    auto r = Request.lock();
    return r ? r->GetResponseHeader(name) : std::nullopt;
}

void DownloadHandlerFileRange::Restart(const std::string& reason) {
    engine::Log::Warning(Path.string() + ": " + reason + "; the file starts again from zero");
    // Closed first because open() fails on a stream that is already open.
    FileStream.close();
    FileStream.open(Path, std::ios::binary | std::ios::trunc);
    LocalFileSize = 0;
    CurFileSize = 0;
}

void DownloadHandlerFileRange::DropOverLimit(const std::string& reason) {
    engine::Log::Error(Path.string() + ": " + reason + ", more than the " + std::to_string(MaxFileSize) +
                       " bytes listed; the transfer is stopped and its bytes dropped");
    // From here on ReceiveData returns false for the rest of this transfer.
    refuse_ = true;
    const bool wasOpen = FileStream.is_open();
    // Closing writes out what the stream still buffers. Done after the cut, that would put dropped
    // bytes back into the file.
    FileStream.close();
    std::error_code ec;
    fs::resize_file(Path, static_cast<std::uintmax_t>(LocalFileSize), ec);
    if (ec) engine::Log::Error("cannot cut " + Path.string() + " back to " + std::to_string(LocalFileSize) +
                               " bytes: " + ec.message());
    if (wasOpen) FileStream.open(Path, std::ios::binary | std::ios::app);
    CurFileSize = LocalFileSize;
}

void DownloadHandlerFileRange::ReceiveContentLength(std::uint64_t contentLength) {
    std::int64_t length = static_cast<std::int64_t>(contentLength);
    // The header wins over the length passed in, which stays in use when the header is absent or
    // does not parse.
    if (auto header = ResponseHeader("Content-Length")) {
        std::string error;
        if (auto parsed = ParseInt64(*header, error)) {
            length = *parsed;
        } else {
            engine::Log::Info("获取文件长度失败,contentLengthStr:" + *header + "," + error);
        }
    }
    // Only a 206 that starts where the file ends may be appended.
    const long code = ResponseCode();
    if (LocalFileSize > 0 && code == 200) {
        Restart("the server sent the whole file instead of the range");
    } else if (LocalFileSize > 0 && code == 206) {
        const auto range = ResponseHeader("Content-Range");
        const auto start = range ? RangeStart(*range) : std::nullopt;
        // A missing or unreadable Content-Range leaves start empty, which is unequal to any number
        // and so counts as a wrong range. With 500 bytes held, "bytes 500-999/1000" passes and
        // "bytes 0-999/1000" does not.
        if (start != LocalFileSize) {
            Restart("the server answered the range with \"" + range.value_or("") + "\"");
            refuse_ = true;
        }
    }
    // The announced length covers only this response: 500 bytes held plus 500 announced make 1000.
    // After a Restart the first term is 0.
    TotalFileSize = LocalFileSize + length;
    // Error statuses are left out because ReceiveData writes none of their body, so the bytes
    // already held need no cutting.
    if (MaxFileSize > 0 && code < 400 && !refuse_ && TotalFileSize > MaxFileSize)
        DropOverLimit("the response announces " + std::to_string(length) + " bytes after " +
                      std::to_string(LocalFileSize));
    LastTime = clock_();
    // The speed baseline starts at the bytes already held, so a resumed part is not counted as
    // downloaded in the first second.
    LastDataSize = static_cast<double>(CurFileSize);
    if (StartDownloadEvent) StartDownloadEvent();
}

bool DownloadHandlerFileRange::ReceiveData(std::span<const std::uint8_t> data) {
    // An error status's body is the server's complaint, never part of the
    // package: 400 itself included, or the next request resumes after it.
    if (data.empty() || ResponseCode() >= 400 || refuse_) return false;
    // Tested before writing, and needed besides the announced total because a chunked body may
    // come without a length. With a limit of 1000 and 900 bytes in the file, a chunk of 100 still
    // fits; one of 101 stops the transfer.
    if (MaxFileSize > 0 && CurFileSize + static_cast<std::int64_t>(data.size()) > MaxFileSize) {
        DropOverLimit("the body runs past " + std::to_string(MaxFileSize) + " bytes");
        return false;
    }
    if (FileStream.is_open()) {
        FileStream.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    if (!FileStream.is_open() || !FileStream) {
        const std::string message =
            "cannot write " + Path.string() + ": " + (FileStream.is_open() ? std::strerror(errno) : openError_);
        FileStream.clear();
        if (!writeErrorLogged_) engine::Log::Error(message);  // once: the event carries every chunk's
        writeErrorLogged_ = true;
        if (auto* events = AppFacade::eventManager()) events->DispatchEvent(std::string(WRITE_FILE_ERROR), message);
    }
    CurFileSize += static_cast<std::int64_t>(data.size());
    const double now = clock_();
    const double elapsed = now - LastTime;
    // Speed is averaged over windows of at least a second, so onProgress reports 0 until the first
    // window closes. 2097152 bytes in 2 seconds give 1048576 bytes per second.
    if (elapsed >= 1.0) {
        DownloadSpeed = static_cast<float>((static_cast<double>(CurFileSize) - LastDataSize) / elapsed);
        LastTime = now;
        LastDataSize = static_cast<double>(CurFileSize);
    }
    if (onProgress) onProgress(GetProgress(), DownloadSpeed);
    return true;
}

void DownloadHandlerFileRange::CompleteContent() { Clean(); }

float DownloadHandlerFileRange::GetProgress() const {
    // Avoids dividing by zero before the length is known or when the whole file is empty.
    if (TotalFileSize == 0) return 0;
    return static_cast<float>(static_cast<double>(CurFileSize) / static_cast<double>(TotalFileSize));
}

float DownloadHandlerFileRange::Speed() const {
    // 1500 bytes per second are 1.4648 KB; times 100 and truncated that is 146, so the result is
    // 1.46.
    return std::trunc(DownloadSpeed / 1024.0f * 100.0f) / 100.0f;
}

void DownloadHandlerFileRange::Dispose() { Clean(); }

void DownloadHandlerFileRange::Clean() {
    // CompleteContent, Dispose and the destructor all end here, and the flag turns the later calls
    // into no-ops.
    if (isDisposed) return;
    isDisposed = true;
    DownloadSpeed = 0;
    if (FileStream.is_open()) {
        engine::Log::Info("Dispose DownloadHandlerFileRange");
        FileStream.flush();
        FileStream.close();
    }
}
