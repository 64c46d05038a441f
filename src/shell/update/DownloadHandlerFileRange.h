#pragma once
// A download handler that appends the body to a file and resumes a partial
// file with a byte range. The file is the only copy: nothing of the body is
// kept in memory beyond the engine's 1 MiB receive buffer.
//
// A server may ignore the range (200 with the whole body) or answer another
// range than asked for; the bytes are then not appended to the partial file:
// a whole body restarts the file from zero, a wrong range empties it and
// stops the transfer, so the next attempt fetches the whole file.
//
// With MaxFileSize set, the file never grows past it: a response announcing
// more, or a body (chunked or not) that runs past it, stops the transfer, and
// the bytes of that response are dropped again: the file keeps only what it
// held when the response began.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/net/DownloadHandler.h"
#include "engine/net/HttpRequest.h"

class DownloadHandlerFileRange : public engine::DownloadHandler {
public:
    static constexpr std::size_t kReceiveBufferSize = 1048576;
    static constexpr const char* WRITE_FILE_ERROR = "WRITE_FILE_ERROR";

    using ProgressDelegate = std::function<void(float progress, float speed)>;
    using Clock = std::function<double()>;  // seconds

    // Opens (creates) `path` for appending; a non-empty file makes `request`
    // ask for "Range: bytes=<size>-". `clock` defaults to the engine's time.
    DownloadHandlerFileRange(std::filesystem::path path, const std::shared_ptr<engine::HttpRequest>& request,
                             ProgressDelegate progressDelegate, Clock clock = {});
    ~DownloadHandlerFileRange() override;

    // Raised once the response length is known.
    std::function<void()> StartDownloadEvent;

    std::filesystem::path Path;
    std::weak_ptr<engine::HttpRequest> Request;
    std::int64_t LocalFileSize = 0;
    std::int64_t TotalFileSize = 0;
    std::int64_t CurFileSize = 0;
    double LastTime = 0;
    double LastDataSize = 0;
    float DownloadSpeed = 0;
    ProgressDelegate onProgress;
    bool isDisposed = false;
    // The most the file may hold, in bytes; 0 for no limit.
    std::int64_t MaxFileSize = 0;

    // Kilobytes per second, truncated to two decimals.
    float Speed() const;
    std::int64_t FileSize() const { return TotalFileSize; }
    float DownloadProgress() const { return GetProgress(); }
    float GetProgress() const;
    bool FileOpen() const { return FileStream.is_open(); }

    // The body is only on disk.
    std::optional<std::string> GetData() const { return std::nullopt; }
    std::optional<std::string> GetText() const { return std::nullopt; }

    void ReceiveContentLength(std::uint64_t contentLength) override;
    bool ReceiveData(std::span<const std::uint8_t> data) override;
    void CompleteContent() override;

    // Once only: flushes and closes the file.
    void Dispose();
    void Clean();

private:
    long ResponseCode() const;
    std::optional<std::string> ResponseHeader(const char* name) const;
    void Restart(const std::string& reason);
    void DropOverLimit(const std::string& reason);

    std::ofstream FileStream;
    Clock clock_;
    bool refuse_ = false;  // the answer cannot be appended (wrong range, too long)
    bool writeErrorLogged_ = false;
    std::string openError_;  // why the file could not be opened
};
