/*
 * Unpacks zip archives into a folder through libzip, at once or as a thread job, and checks
 * unpacked configuration files against an MD5 list. A stream is wrapped by IStreamSource and a
 * byte buffer by libzip's own buffer source; both then go through Unzip, which checks each entry's
 * name, refuses symbolic links and writes files through FolderHandle and OutputFile. Errors are
 * thrown as UnzipError and stop the work, leaving what was already written. Progress goes to an
 * optional callback and an optional event sink, on the thread that does the work.
 */
#include "shell/update/LuaUnzipHelper.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "shell/app/AppFacade.h"
#include "shell/app/EventManager.h"
#include "shell/jobs/ThreadJob.h"
#include "shell/jobs/ThreadManager.h"
#include "shell/resources/LoadManager.h"
#include "shell/update/MD5Helper.h"

namespace fs = std::filesystem;

namespace {

struct ArchiveDeleter {
    // Discarding closes the archive without writing changes, and also frees the source the archive
    // took over.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryDeleter {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct SourceDeleter {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Archive = std::unique_ptr<zip_t, ArchiveDeleter>;
using Entry = std::unique_ptr<zip_file_t, EntryDeleter>;
using Source = std::unique_ptr<zip_source_t, SourceDeleter>;

std::string ErrnoText(int code) { return std::system_category().message(code); }

// A seekable libzip source over a caller's std::istream. Offsets count from
// the stream's start, which is where the archive begins.
class IStreamSource {
public:
    explicit IStreamSource(std::istream& in) : in_(in) { zip_error_init(&error_); }
    ~IStreamSource() { zip_error_fini(&error_); }
    IStreamSource(const IStreamSource&) = delete;
    IStreamSource& operator=(const IStreamSource&) = delete;

    // Rewinds the stream and measures it; throws when it cannot be sought.
    std::uint64_t Measure() {
        // Flags left from earlier use would make the seek fail, so they are cleared first.
        in_.clear();
        in_.seekg(0, std::ios::end);
        const auto end = in_.tellg();
        in_.seekg(0, std::ios::beg);
        if (!in_ || end < 0) throw UnzipError("cannot open archive: the stream cannot be read or sought");
        // Kept for the STAT and SEEK commands, which is why Measure has to run before libzip uses
        // the source.
        size_ = static_cast<std::uint64_t>(end);
        return size_;
    }

    // libzip hands back the pointer given to zip_source_function_create, so the object must stay
    // at its address until the source is freed.
    static zip_int64_t Callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        return static_cast<IStreamSource*>(self)->Handle(data, len, cmd);
    }

private:
    zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
                return Seek(0) ? 0 : -1;
            case ZIP_SOURCE_READ: {
                in_.read(static_cast<char*>(data), static_cast<std::streamsize>(len));
                // Reading past the end sets the fail flag along with the end flag, so only bad()
                // is taken as a real error; the count tells libzip how much arrived, with 0 as the
                // end.
                const auto got = in_.gcount();
                if (in_.bad()) return Fail(ZIP_ER_READ);
                in_.clear();  // a short read at the end is not an error
                position_ += static_cast<std::uint64_t>(got);
                return got;
            }
            case ZIP_SOURCE_CLOSE:
            // Nothing to release: the caller owns both this object and the stream.
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                // Only the size is marked valid, so libzip ignores the other fields.
                st->size = size_;
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error_, data, len);
            case ZIP_SOURCE_SEEK: {
                // Turns the requested origin and offset into an absolute position and rejects one
                // outside the data. At position 100 of 1000, a seek by 50 from the current
                // position gives 150.
                const zip_int64_t target =
                    zip_source_seek_compute_offset(position_, size_, data, len, &error_);
                if (target < 0) return -1;
                return Seek(static_cast<std::uint64_t>(target)) ? 0 : -1;
            }
            case ZIP_SOURCE_TELL:
                return static_cast<zip_int64_t>(position_);
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                      ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
                                                      -1);
            default:
                return Fail(ZIP_ER_OPNOTSUPP);
        }
    }

    bool Seek(std::uint64_t offset) {
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
        if (!in_) {
            zip_error_set(&error_, ZIP_ER_SEEK, 0);
            return false;
        }
        // Updated only after a successful seek, so it keeps matching the position that TELL
        // reports and relative seeks start from.
        position_ = offset;
        return true;
    }

    zip_int64_t Fail(int code) {
        zip_error_set(&error_, code, 0);
        return -1;
    }

    std::istream& in_;
    zip_error_t error_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

// Where an entry lands, relative to the release folder, or nothing when it
// would land outside it. Backslashes count as separators so an archive made
// on Windows cannot climb out with "..\".
std::optional<fs::path> RelativeTarget(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!name.empty() && name.front() == '/') return std::nullopt;
    // Any second character ':' is refused, so a plain name such as "a:b" is refused as well.
    if (name.size() >= 2 && name[1] == ':') return std::nullopt;  // "C:..."
    fs::path relative;
    // Counts the parts now in relative. "a/b/../c" becomes "a/c", while "a/../../b" goes 1, 0, -1
    // and is refused, even though it might come back inside later.
    int depth = 0;
    std::size_t start = 0;
    // Start may equal the size, which gives one last empty part that is skipped; start then passes
    // the size and the loop ends. An empty name or "." gives an empty path, which callers must
    // handle.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string_view part(name.data() + start, end - start);
        if (part == "..") {
            if (--depth < 0) return std::nullopt;
            relative = relative.parent_path();
        } else if (!part.empty() && part != ".") {
            ++depth;
            relative /= part;
        }
        start = end + 1;
    }
    return relative;
}

bool IsFolderEntry(const std::string& name) {
    // Tests the raw name, so both separators have to be accepted here.
    return name.empty() || name.back() == '/' || name.back() == '\\';
}

bool IsSymlinkEntry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
    // Archives made on Unix keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF,
    // whose type bits 0xA000 mean a symbolic link.
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// An open folder that the entries in it are created relative to, so the
// kernel does not walk the whole path again for every file.
class FolderHandle {
public:
    FolderHandle() = default;
    explicit FolderHandle(const fs::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), path_(folder) {
        if (fd_ < 0) throw UnzipError("cannot open folder " + folder.string() + ": " + ErrnoText(errno));
    }
    ~FolderHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The source is left with -1, so just one of the two handles closes the descriptor.
    FolderHandle(FolderHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}
    FolderHandle& operator=(FolderHandle&& other) noexcept {
        if (this != &other) {
            // The folder held so far is closed before the new one is taken over, so walking
            // through many folders keeps one descriptor open at a time.
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
            path_ = std::move(other.path_);
        }
        return *this;
    }
    int Fd() const { return fd_; }
    const fs::path& Path() const { return path_; }

private:
    int fd_ = -1;
    fs::path path_;
};

class OutputFile {
public:
    // A file already there (a link included) is replaced, never written
    // through; a fresh folder costs one open per entry.
    OutputFile(const FolderHandle& folder, const fs::path& name)
        : folder_(folder.Fd()), name_(name), path_(folder.Path() / name) {
        // Creation fails with EEXIST if anything has this name, a link included. The old name is
        // then removed and creation tried once more; ENOENT from the removal only means that it is
        // already gone.
        fd_ = Create();
        if (fd_ < 0 && errno == EEXIST) {
            if (::unlinkat(folder_, name_.c_str(), 0) != 0 && errno != ENOENT)
                throw UnzipError("cannot replace " + path_.string() + ": " + ErrnoText(errno));
            fd_ = Create();
        }
        if (fd_ < 0) throw UnzipError("cannot create " + path_.string() + ": " + ErrnoText(errno));
    }
    ~OutputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const char* data, std::size_t size) {
        while (size > 0) {
            // The system may take fewer bytes than offered, so the loop goes on with the rest: if
            // 65,536 are offered and 4096 taken, 61,440 remain. A call interrupted by a signal is
            // repeated.
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw UnzipError("cannot write " + path_.string() + ": " + ErrnoText(errno));
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    void Close() {
        const int fd = fd_;
        // Cleared before closing, so the destructor does not close the same number again if the
        // throw below unwinds. Some write errors surface only on close, hence the check.
        fd_ = -1;
        if (::close(fd) != 0) throw UnzipError("cannot write " + path_.string() + ": " + ErrnoText(errno));
    }

private:
    int Create() const {
        // O_EXCL makes sure the file is new. The mode 0666 is narrowed by the process's umask;
        // permissions stored in the archive are not applied.
        return ::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    }

    // Borrowed from the FolderHandle, which must stay open while the file is being created; the
    // destructor closes only fd_.
    int folder_;
    fs::path name_;
    fs::path path_;
    int fd_ = -1;
};

void Report(const LuaUnzipHelper::ProgressCallback& progress, const LuaUnzipHelper::EventSink& events,
            std::string_view eventName, float value) {
    if (progress) progress(value);
    if (events) events(eventName, value);
}

void CreateFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw UnzipError("cannot create folder " + folder.string() + ": " + ec.message());
}

// Unpacks the archive behind `source` (which the archive takes over once opened).
void Unzip(Source source, const fs::path& releasePath, const LuaUnzipHelper::ProgressCallback& progress,
           const LuaUnzipHelper::EventSink& events) {
    // Comes before the archive is opened, so the release folder exists even when opening fails or
    // the archive has no entries.
    CreateFolder(releasePath);

    zip_error_t openError;
    zip_error_init(&openError);
    // libzip takes over the source only on success, so the unique_ptr keeps it until then and
    // frees it if opening fails.
    Archive archive(zip_open_from_source(source.get(), ZIP_RDONLY, &openError));
    if (!archive) {
        // Copied first, because the text belongs to the error object that is finished on the next
        // line.
        std::string reason = zip_error_strerror(&openError);
        zip_error_fini(&openError);
        throw UnzipError("cannot open archive: " + reason);
    }
    zip_error_fini(&openError);
    source.release();  // owned by the archive from here on

    const zip_int64_t total = zip_get_num_entries(archive.get(), 0);
    // An archive without entries counts as success and reports no progress.
    if (total <= 0) return;

    std::vector<char> buffer(LuaUnzipHelper::kCopyBufferSize);
    FolderHandle folder;  // the folder of the previous entry, kept open for the next
    for (zip_int64_t i = 0; i < total; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        if (!rawName) throw UnzipError("cannot read entry " + std::to_string(i) + ": " +
                                       zip_strerror(archive.get()));
        const std::string name = rawName;
        const auto relative = RelativeTarget(name);
        if (!relative) throw UnzipError("refused entry '" + name + "': it would land outside " +
                                        releasePath.string());
        if (IsSymlinkEntry(archive.get(), index))
            throw UnzipError("refused entry '" + name + "': symbolic links are not unpacked");

        // Folder entries create nothing themselves; folders appear when a file inside them is
        // written, so an empty folder in the archive is not made.
        if (!IsFolderEntry(name) && !relative->empty()) {
            const fs::path target = releasePath / *relative;
            // Consecutive entries of one folder share the open handle. The handle starts with an
            // empty path, so the first file opens its folder here.
            if (target.parent_path() != folder.Path()) {
                CreateFolder(target.parent_path());
                folder = FolderHandle(target.parent_path());
            }

            Entry entry(zip_fopen_index(archive.get(), index, 0));
            if (!entry) throw UnzipError("cannot read entry '" + name + "': " + zip_strerror(archive.get()));
            OutputFile out(folder, target.filename());
            for (;;) {
                const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
                // libzip also reports a checksum mismatch as a read error, at the end of the
                // entry. The partly or fully written file then stays on disk.
                if (n < 0) throw UnzipError("cannot read entry '" + name + "': " + zip_file_strerror(entry.get()));
                if (n == 0) break;
                out.Write(buffer.data(), static_cast<std::size_t>(n));
            }
            // Closed explicitly because the destructor ignores errors from close.
            out.Close();
        }
        // Progress counts entries, not bytes, and includes folder entries: the second of four
        // gives 0.5, the last gives 1.
        Report(progress, events, LuaUnzipHelper::UNZIP_PROGRESS,
               static_cast<float>(i + 1) / static_cast<float>(total));
    }
}

std::string Lower(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

void LuaUnzipHelper::StartUnzipJobSync(std::istream& zipContent, const fs::path& releasePath,
                                       const ProgressCallback& progressCallBack, const EventSink& events) {
    // Lives on this frame until Unzip returns, by which time the source that points to it has been
    // freed.
    IStreamSource stream(zipContent);
    if (stream.Measure() == 0) throw UnzipError("cannot open archive: the stream is empty");
    zip_error_t error;
    zip_error_init(&error);
    Source source(zip_source_function_create(&IStreamSource::Callback, &stream, &error));
    zip_error_fini(&error);
    if (!source) throw UnzipError("cannot open archive: out of memory");
    Unzip(std::move(source), releasePath, progressCallBack, events);
}

void LuaUnzipHelper::UnzipBuffer(std::span<const std::uint8_t> zipContent, const fs::path& releasePath,
                                 const ProgressCallback& progressCallBack, const EventSink& events) {
    if (zipContent.empty()) throw UnzipError("cannot open archive: the buffer is empty");
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the data. Nothing is copied here, so the caller's buffer must
    // stay valid and unchanged until this call returns.
    Source source(zip_source_buffer_create(zipContent.data(), zipContent.size(), 0, &error));
    zip_error_fini(&error);
    if (!source) throw UnzipError("cannot open archive: out of memory");
    Unzip(std::move(source), releasePath, progressCallBack, events);
}

void LuaUnzipHelper::CheckConfigMD5(const fs::path& configPath, const EventSink& events) {
    const fs::path listPath = configPath / "MD5";
    std::ifstream in(listPath, std::ios::binary);
    if (!in) throw UnzipError("cannot read config MD5 list " + listPath.string());

    nlohmann::json list;
    try {
        list = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw UnzipError("config MD5 list " + listPath.string() + " is not valid JSON: " + e.what());
    }
    if (!list.is_array()) throw UnzipError("config MD5 list " + listPath.string() + " is not a JSON array");

    const std::size_t total = list.size();
    // Also serves as the index of the current entry in error texts, since a failure ends the loop.
    std::size_t verified = 0;
    for (const auto& item : list) {
        // Only objects are searched by name; for anything else both iterators are set to end and
        // the test below throws.
        const auto name = item.is_object() ? item.find("name") : item.end();
        const auto md5 = item.is_object() ? item.find("md5") : item.end();
        if (!item.is_object() || name == item.end() || md5 == item.end() || !name->is_string() ||
            !md5->is_string())
            throw UnzipError("config MD5 list " + listPath.string() + ": entry " + std::to_string(verified) +
                             " lacks the text members \"name\" and \"md5\"");
        const std::string& fileName = name->get_ref<const std::string&>();
        const std::string& listed = md5->get_ref<const std::string&>();
        // The same rule as for archive entries: a listed name stays inside
        // the folder, so the check cannot be sent to read anything else (a
        // device such as /dev/zero would never end).
        const auto relative = RelativeTarget(fileName);
        if (!relative || relative->empty())
            throw UnzipError("config MD5 list " + listPath.string() + ": entry " + std::to_string(verified) +
                             " names no file inside " + configPath.string() + ": \"" + fileName + "\"");
        const fs::path file = configPath / *relative;

        std::error_code ec;
        if (!fs::exists(file, ec)) throw UnzipError("config data lost " + file.string());
        if (!fs::is_regular_file(file, ec)) throw UnzipError("config data " + file.string() + " is not a file");
        // Both digests are lowercased, so the list may use either case. An empty result is treated
        // as an unreadable file, not as a mismatch.
        const std::string computed = Lower(MD5Helper::ComputeFileMD5(file));
        if (computed.empty()) throw UnzipError("cannot read config data " + file.string());
        if (computed != Lower(listed))
            throw UnzipError("config data Md5 error " + fileName + computed + " " + listed);

        ++verified;
        // Sent after each verified file: the third of four gives 0.75. An empty list passes
        // without sending an event.
        if (events)
            events(CHECK_CONFIGMD5_PROGRESS, static_cast<float>(verified) / static_cast<float>(total));
    }
}

void LuaUnzipHelper::LogRemainFiles(const fs::path& releasePath) {
    CreateFolder(releasePath);
    std::error_code ec;
    // Logs regular files directly inside the folder, without entering subfolders and without
    // removing anything. An error while listing ends the loop quietly, since this is only a log.
    for (fs::directory_iterator it(releasePath, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            engine::Log::Info(releasePath.string() + " Delete Remain File: " + it->path().string());
    }
}

LuaUnzipHelper::EventSink LuaUnzipHelper::EventManagerSink() {
    EventManager* events = AppFacade::eventManager();
    // An empty sink is valid; those who report through it test it first.
    if (!events) return {};
    // The event manager queues events raised off the main thread.
    return [events](std::string_view name, float value) { events->DispatchEvent(std::string(name), std::any(value)); };
}

std::shared_ptr<ThreadJob> LuaUnzipHelper::StartUnzipJob(std::shared_ptr<std::istream> content,
                                                        const fs::path& releasePath,
                                                        ProgressCallback progressCallBack) {
    ThreadManager* threads = ThreadManager::Registered();
    if (!threads) throw UnzipError("StartUnzipJob: no ThreadManager is registered");
    // Runs on the caller's thread before the job is submitted, so it lists what was there before
    // this unpacking.
    LogRemainFiles(releasePath);
    // The job shares ownership of the stream, so it stays alive until the job is done; the caller
    // must not read or seek it meanwhile.
    return threads->SetJob([content = std::move(content), releasePath, progress = std::move(progressCallBack),
                            events = EventManagerSink()] {
        // Tested inside the job, so a null stream fails the job, whereas a missing thread manager
        // throws at the caller.
        if (!content) throw UnzipError("cannot open archive: no stream");
        StartUnzipJobSync(*content, releasePath, progress, events);
    });
}

std::shared_ptr<ThreadJob> LuaUnzipHelper::StartUnzipThreadJob(std::vector<std::uint8_t> zipContent,
                                                              const fs::path& releasePath,
                                                              ProgressCallback progressCallBack) {
    ThreadManager* threads = ThreadManager::Registered();
    if (!threads) throw UnzipError("StartUnzipThreadJob: no ThreadManager is registered");
    return threads->SetJob([zip = std::move(zipContent), releasePath, progress = std::move(progressCallBack),
                            events = EventManagerSink()] {
        // Unpacking comes first, since the check reads files from disk; if it throws, the check is
        // skipped. The check uses LoadManager's configuration folder, not releasePath, so the
        // archive's files must end up there to be verified.
        UnzipBuffer(zip, releasePath, progress, events);
        CheckConfigMD5(fs::path(LoadManager::configPath()), events);
    });
}
