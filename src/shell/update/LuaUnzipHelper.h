#pragma once
// Unpacks ZIP archives (downloaded patch packages, configuration archives)
// over a folder of the writable data area, and checks configuration files
// against their MD5 list.
//
// The work runs on whichever thread calls it (a background job in the game)
// and touches no scene object and no Lua state. Progress goes to an optional
// callback and to an optional event sink, which the application connects to
// the event manager so that listeners receive "UNZIP_PROGRESS" and
// "CHECK_CONFIGMD5_PROGRESS" on the main thread.
//
// Every failure (unreadable archive, file-system error, refused entry,
// missing or altered configuration file) is thrown as UnzipError. Unpacking
// is not transactional: files written before a failure stay.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class ThreadJob;

class UnzipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LuaUnzipHelper {
public:
    // Progress 0..1, called on the working thread.
    using ProgressCallback = std::function<void(float)>;
    // Raises a named event carrying one float; must be callable from any thread.
    using EventSink = std::function<void(std::string_view eventName, float value)>;

    static constexpr std::string_view UNZIP_PROGRESS = "UNZIP_PROGRESS";
    static constexpr std::string_view CHECK_CONFIGMD5_PROGRESS = "CHECK_CONFIGMD5_PROGRESS";
    // Entry data is streamed to disk through one buffer of this size.
    static constexpr std::size_t kCopyBufferSize = 10240;

    // Unpacks the archive in `zipContent` (rewound to its start first, so a
    // stream just read to its end can be passed in) into `releasePath`,
    // creating it when missing. After every entry, folder entries included,
    // reports entries done / entries total. Entries whose target would lie
    // outside `releasePath` (absolute names, climbing "..", symbolic links)
    // are refused and fail the unpacking.
    static void StartUnzipJobSync(std::istream& zipContent, const std::filesystem::path& releasePath,
                                  const ProgressCallback& progressCallBack = {},
                                  const EventSink& events = {});

    // The same for an archive held in memory.
    static void UnzipBuffer(std::span<const std::uint8_t> zipContent,
                            const std::filesystem::path& releasePath,
                            const ProgressCallback& progressCallBack = {},
                            const EventSink& events = {});

    // Checks every file of the JSON list `configPath`/"MD5" ([{"name","md5"}...]),
    // in order, reporting files verified / files listed after each one. The
    // first missing or altered file ends the check with
    // "config data lost <path>" or "config data Md5 error <name><md5> <listed>".
    static void CheckConfigMD5(const std::filesystem::path& configPath, const EventSink& events = {});

    // First half of the job form of StartUnzipJobSync: makes sure
    // `releasePath` exists and logs "<releasePath> Delete Remain File: <file>"
    // for every file directly inside it. The files stay; unpacking overwrites
    // those of the same name.
    static void LogRemainFiles(const std::filesystem::path& releasePath);

    // Job forms, run on the registered ThreadManager; progress events reach
    // main-thread listeners through the event manager. Throws UnzipError
    // when no ThreadManager is registered.
    //
    // Logs the remaining files (LogRemainFiles), then unpacks `content` on a
    // worker. The stream must not be touched until the job has finished.
    static std::shared_ptr<ThreadJob> StartUnzipJob(std::shared_ptr<std::istream> content,
                                                    const std::filesystem::path& releasePath,
                                                    ProgressCallback progressCallBack = {});
    // Unpacks the byte array, then checks the MD5 list of LoadManager::configPath().
    static std::shared_ptr<ThreadJob> StartUnzipThreadJob(std::vector<std::uint8_t> zipContent,
                                                          const std::filesystem::path& releasePath,
                                                          ProgressCallback progressCallBack = {});
    // Dispatches through the event manager registered now (null: none).
    static EventSink EventManagerSink();
};
