/*
 * Exposes the hot update to Lua through one "update" binder that describes the C++ classes, enums
 * and statics a script may touch. Coroutines of the version manager are started on the manager and
 * come back as a pollable handle, while unzip jobs come back as thread jobs whose progress crosses
 * to the main thread through a locked queue. Optional script arguments are turned into empty
 * callbacks or vectors before they reach the C++ side. The JSON configuration is copied into a
 * fresh Lua table and back, so editing that table changes nothing until it is assigned again.
 */
#include "shell/update/UpdateBindings.h"

#include <lua.hpp>

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bind/AnyValue.h"
#include "bind/BinderRegistry.h"
#include "bind/ByteBuffer.h"
#include "bind/Class.h"
#include "bind/Enum.h"
#include "bind/LuaRef.h"
#include "bind/LuaTable.h"
#include "engine/core/Routine.h"
#include "engine/net/HttpRequest.h"
#include "shell/app/AppFacade.h"
#include "shell/app/Facade.h"
#include "shell/jobs/ThreadJob.h"
#include "shell/jobs/ThreadManager.h"
#include "shell/update/DownloadHandlerFileRange.h"
#include "shell/update/LanguageModel.h"
#include "shell/update/LuaUnzipHelper.h"
#include "shell/update/MD5Helper.h"
#include "shell/update/VersionInfo.h"
#include "shell/update/VersionManager.h"

// Named rather than anonymous: coroutine frames of these helpers hold their
// types, and the compiler refuses anonymous types inside them.
namespace updatebindings {

using bindings::ByteBuffer;
using json = nlohmann::json;
using Message = VersionManager::Message;

// The outcome of a version-manager routine started by a script: awaitable
// with bind.await, then `Current` holds what the routine yielded last.
class UpdateRoutine : public engine::Pollable {
public:
    bool IsRunning() const override { return !done; }
    // Set once by RunFor and not set back, so one handle stands for one run of a routine.
    bool done = false;
    // Stays empty when an optional<bool> routine yields nullopt, as NeedUpdateClient does after a
    // failed check. That keeps "no answer" apart from false.
    std::any result;
};

// The routine and the handle are taken by value so that the coroutine frame owns them. Start can
// return before the routine ends, and references to its locals would then dangle.
template <class T>
engine::Routine<> RunFor(engine::Routine<T> routine, std::shared_ptr<UpdateRoutine> out) {
    T value = co_await std::move(routine);
    // The optional is unwrapped so that the any holds a plain bool, or nothing at all for nullopt.
    // Other results, such as the bool of UpdateVersion, are stored as they are.
    if constexpr (std::is_same_v<T, std::optional<bool>>) {
        if (value) out->result = *value;
    } else {
        out->result = value;
    }
    // Comes last, so a poller that sees the routine as done finds the result already in place.
    out->done = true;
}

// Runs the routine on the manager and gives the script its handle without waiting. RunFor holds
// its own share of the handle, so the routine can still finish after the script has dropped it.
template <class T>
std::shared_ptr<UpdateRoutine> Start(VersionManager& m, engine::Routine<T> routine) {
    auto out = std::make_shared<UpdateRoutine>();
    m.StartRoutine(RunFor(std::move(routine), out));
    return out;
}

// JSON values as Lua values and back (the URL configuration).
void PushJson(lua_State* L, const json& v) {
    // Each branch leaves exactly one value on the stack. The recursive calls rely on this, since
    // the setfield or rawseti after them expects the item on top and its table just below, at -2.
    switch (v.type()) {
        case json::value_t::object:
            lua_createtable(L, 0, static_cast<int>(v.size()));
            for (const auto& [key, item] : v.items()) {
                PushJson(L, item);
                // Pops the item and leaves the table for the next round. A null member pushes nil,
                // and setting a field to nil leaves the key absent: {"a": null} becomes an empty
                // table.
                lua_setfield(L, -2, key.c_str());
            }
            break;
        case json::value_t::array: {
            lua_createtable(L, static_cast<int>(v.size()), 0);
            // Lua arrays count from 1, so [10, 20] becomes t[1] = 10 and t[2] = 20. A null element
            // still uses up its index and leaves a hole there.
            int i = 1;
            for (const auto& item : v) {
                PushJson(L, item);
                lua_rawseti(L, -2, i++);
            }
            break;
        }
        case json::value_t::string: lua_pushstring(L, v.get_ref<const std::string&>().c_str()); break;
        case json::value_t::boolean: lua_pushboolean(L, v.get<bool>()); break;
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: lua_pushnumber(L, v.get<double>()); break;
        default: lua_pushnil(L); break;
    }
}

// Leaves the stack as it was on a normal return. The depth starts at 0 and grows by one per nested
// table; the limit also ends the recursion for a table that contains itself.
json ReadJson(lua_State* L, int idx, int depth = 0) {
    if (depth > 64) throw std::invalid_argument("table nested too deeply for JSON");
    // A relative index must be made absolute first, because the pushes below move the top. With
    // five values on the stack, -1 becomes 5 - 1 + 1 = 5.
    idx = idx < 0 ? lua_gettop(L) + idx + 1 : idx;
    switch (lua_type(L, idx)) {
        case LUA_TBOOLEAN: return lua_toboolean(L, idx) != 0;
        case LUA_TNUMBER: {
            // Whole numbers are stored as integers and the rest as doubles: 4.0 becomes 4, while
            // 2.5 and 1e300 stay as they are. NaN fails the comparisons and also stays a double.
            const double d = lua_tonumber(L, idx);
            // Range first: converting a double outside int64's range (or NaN) is undefined.
            if (d >= -0x1p63 && d < 0x1p63 && d == std::trunc(d)) return static_cast<std::int64_t>(d);
            return d;
        }
        case LUA_TSTRING: return std::string(lua_tostring(L, idx));
        case LUA_TTABLE: {
            const auto n = lua_objlen(L, idx);
            // A table of length 0 becomes an object, so an empty Lua table turns into {} and not
            // []. SetUrlConfig depends on this to accept an empty table.
            json out = n > 0 ? json::array() : json::object();
            lua_pushnil(L);
            while (lua_next(L, idx) != 0) {
                if (n > 0) {
                    out.push_back(ReadJson(L, -1, depth + 1));
                } else {
                    lua_pushvalue(L, -2);  // tostring on a copy keeps lua_next's key intact
                    // A numeric key such as 0 becomes the text "0". A key without a string form,
                    // such as true, makes lua_tostring return null and is stored under the empty
                    // name.
                    const std::string key = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
                    lua_pop(L, 1);
                    out[key] = ReadJson(L, -1, depth + 1);
                }
                // Drops the value but keeps the key, which lua_next needs to find the following
                // pair.
                lua_pop(L, 1);
            }
            return out;
        }
        // Values with no JSON form, such as functions and userdata, become null.
        default: return nullptr;
    }
}

// A configuration that has not been loaded yet is handed out as an empty table, so a script can
// index the result without testing for nil.
bindings::LuaTable UrlConfig(VersionManager& m, lua_State* L) {
    PushJson(L, m.urlConfig.is_null() ? json::object() : m.urlConfig);
    // The reference is taken while the table is still on the stack, since the pop that follows
    // removes it from there.
    bindings::LuaRef ref(L, -1);
    lua_pop(L, 1);
    return bindings::LuaTable(std::move(ref));
}

// The new value is built and checked in full before it is assigned, so a refused table leaves the
// old configuration in place. A list such as {"a"} becomes a JSON array and is refused.
void SetUrlConfig(VersionManager& m, bindings::LuaTable table, lua_State* L) {
    table.Push(L);
    json value = ReadJson(L, -1);
    lua_pop(L, 1);
    if (!value.is_object()) throw std::invalid_argument("urlConfig must be a table of names to values");
    m.urlConfig = std::move(value);
}

// Progress of a worker job for a script: the worker queues values, the main
// thread hands them to the script's function, so no script runs off the main thread.
struct ProgressQueue {
    std::mutex mutex;
    // Values in the order the worker reported them; guarded by the mutex and emptied by Take.
    std::vector<float> pending;
    void Push(float v) {
        std::lock_guard lock(mutex);
        pending.push_back(v);
    }
    // Swaps the whole batch out under the lock. The caller runs the script's function after the
    // lock is released, so a slow script does not hold up the worker.
    std::vector<float> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(pending, {});
    }
};

// Drains the queue once a frame until the job has ended. The job and the queue are held by shared
// pointer, so both outlive the call that started the relay.
engine::Routine<> RelayProgress(std::shared_ptr<ThreadJob> job, std::shared_ptr<ProgressQueue> queue,
                                std::function<void(float)> onMain) {
    for (;;) {
        // Must be read before the queue is drained. A job seen as finished has already queued its
        // last value, and the Take below still delivers it; in the opposite order a value pushed
        // between the two steps would be lost.
        const bool running = job->IsRunning();
        for (float v : queue->Take()) onMain(v);
        if (!running) break;
        co_await engine::NextFrame{};
    }
}

ThreadManager& Threads() {
    ThreadManager* threads = AppFacade::threadManager();
    if (!threads) throw std::runtime_error("no ThreadManager is registered");
    return *threads;
}

// The job forms: the script's callback (optional) runs on the main thread.
template <class MakeJob>
std::shared_ptr<ThreadJob> JobWithProgress(std::optional<std::function<void(float)>> progress, MakeJob make) {
    // Fetched even when there is no progress function, so a missing ThreadManager is reported in
    // the same way on both paths and before a job is made.
    ThreadManager& threads = Threads();
    // A left-out function and an empty one count alike: the job gets an empty callback and no
    // relay is started.
    if (!progress || !*progress) return make(LuaUnzipHelper::ProgressCallback{});
    auto queue = std::make_shared<ProgressQueue>();
    // The worker's callback holds only the queue; the script's function goes to the relay. The
    // maker runs before this function returns, which is why the callers' lambdas may capture their
    // arguments by reference.
    std::shared_ptr<ThreadJob> job = make([queue](float v) { queue->Push(v); });
    threads.StartRoutine(RelayProgress(job, queue, std::move(*progress)));
    return job;
}

// Copies the bytes into the stream, because a worker may still read them after the binding has
// returned and its argument is gone.
std::shared_ptr<std::istream> StreamOf(const ByteBuffer& bytes) {
    return std::make_shared<std::istringstream>(bytes.bytes, std::ios::binary);
}

// Borrows the bytes without copying, so the span is valid only as long as b. It is used for calls
// made inside a binding and not for jobs.
std::span<const std::uint8_t> View(const ByteBuffer& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.bytes.data()), b.bytes.size()};
}

// The properties reach the static fields directly, so a script's write takes effect at the next
// read. A new cppVersion, for example, changes both the next version request and the comparison
// with the server's "apk_version".
void BindVersionInfo(lua_State* L) {
    bindings::Class<VersionInfo>(L, "VersionInfo")
        .StaticProperty("urlConfigStr", [] { return VersionInfo::urlConfigStr; },
                        [](std::optional<std::string> v) { VersionInfo::urlConfigStr = std::move(v); })
        .StaticProperty("onlineVersionInfo", [] { return VersionInfo::onlineVersionInfo; },
                        [](std::optional<std::string> v) { VersionInfo::onlineVersionInfo = std::move(v); })
        .StaticProperty("resVersion", [] { return VersionInfo::resVersion; }, [](int v) { VersionInfo::resVersion = v; })
        .StaticProperty("localPatchVer", [] { return VersionInfo::localPatchVer; },
                        [](int v) { VersionInfo::localPatchVer = v; })
        .StaticProperty("onlinePatchVer", [] { return VersionInfo::onlinePatchVer; },
                        [](int v) { VersionInfo::onlinePatchVer = v; })
        .StaticProperty("dataVer", [] { return VersionInfo::dataVer; }, [](int v) { VersionInfo::dataVer = v; })
        .StaticProperty("cppVersion", [] { return VersionInfo::cppVersion; }, [](int v) { VersionInfo::cppVersion = v; })
        .StaticProperty("coreVersion", [] { return VersionInfo::coreVersion; },
                        [](int v) { VersionInfo::coreVersion = v; })
        .StaticProperty("buildVersion", [] { return VersionInfo::buildVersion; },
                        [](int v) { VersionInfo::buildVersion = v; })
        .StaticProperty("bundleVersion", [] { return VersionInfo::bundleVersion; },
                        [](int v) { VersionInfo::bundleVersion = v; });
}

void BindVersionManager(lua_State* L) {
    // Current read before IsDone is true gives an empty value, because RunFor fills it only at the
    // end of the routine.
    bindings::Class<UpdateRoutine>(L, "VersionManager.UpdateRoutine")
        .Base<engine::Pollable>()  // bind.await(routine)
        .Property("IsDone", [](const UpdateRoutine& r) { return r.done; })
        .Property("Current", [](const UpdateRoutine& r) { return r.result; });

    bindings::Class<VersionManager::MessageStruct>(L, "VersionManager.MessageStruct")
        .Factory([](Message e, std::optional<std::vector<std::any>> param) {
            // A left-out param becomes an empty vector, so a receiver has one case fewer to
            // handle.
            return VersionManager::MessageStruct(e, param.value_or(std::vector<std::any>{}));
        })
        .Property("e", [](const VersionManager::MessageStruct& m) { return m.e; },
                  [](VersionManager::MessageStruct& m, Message e) { m.e = e; })
        .Property("param", [](const VersionManager::MessageStruct& m) { return m.param; });
    bindings::AnyValue::Register<VersionManager::MessageStruct>();  // event payloads reach scripts

    using VM = VersionManager;
    // Several members steer a download that is already under way. UpdatePackage looks at
    // pauseDownload and useMobileData once a frame while it waits, so changing either can release
    // it. OnPause is filled while a request runs, and calling it aborts that request.
    // UpdatePackage only raises downloadRetryTime, so a script that wants a fresh count sets it
    // back itself.
    bindings::Class<VM>(L, "VersionManager")
        .Base<Manager>()
        .Constant("VERSION_FILE", std::string(VM::VERSION_FILE))
        .Constant("VERSION_INFO_FILE", std::string(VM::VERSION_INFO_FILE))
        .Constant("maxDownloadRetryTime", VM::maxDownloadRetryTime)
        .Property("isUpdateVersion", [](const VM& m) { return m.isUpdateVersion(); })
        .Property("urlConfig", &UrlConfig, &SetUrlConfig)
        .Property("downloadRetryTime", &VM::downloadRetryTime)
        .Property("downloadRetryInterval", &VM::downloadRetryInterval)
        .Property("OnPause", [](const VM& m) { return m.OnPause; },
                  [](VM& m, std::function<void()> f) { m.OnPause = std::move(f); })
        .StaticProperty("downloading", [] { return VM::downloading; }, [](bool v) { VM::downloading = v; })
        .StaticProperty("pauseDownload", [] { return VM::pauseDownload; }, [](bool v) { VM::pauseDownload = v; })
        .StaticProperty("curDownLoadSize", [] { return VM::curDownLoadSize; },
                        [](std::int64_t v) { VM::curDownLoadSize = v; })
        .StaticProperty("useMobileData", [] { return VM::useMobileData; }, [](bool v) { VM::useMobileData = v; })
        // Routines run on the manager; the handle answers when they are done.
        .Method("NeedUpdateClient", [](VM& m) { return Start(m, m.NeedUpdateClient()); })
        .Method("StartUpdateVersion", [](VM& m) { return Start(m, m.StartUpdateVersion()); })
        .Method("UpdateVersion", [](VM& m) { return Start(m, m.UpdateVersion()); })
        .Method("UpdatePackage",
                [](VM& m, const std::string& packageName, std::int64_t size, const std::string& md5Value) {
                    // UpdatePackage takes its strings by value, so its coroutine frame keeps
                    // copies after the references of this lambda have ended.
                    return Start(m, m.UpdatePackage(packageName, size, md5Value));
                })
        .Method("CheckCanDownload", [](VM& m) { m.CheckCanDownload(); })
        .Static("ClearDownLoadData", [] { VM::ClearDownLoadData(); })
        .Static("GetVersionTextPath", [] { return VM::GetVersionTextPath(); })
        .Static("GetPatchFile", [](int localVersion, int newVersion) { return VM::GetPatchFile(localVersion, newVersion); })
        .Static("GetFullFile", [](int newVersion) { return VM::GetFullFile(newVersion); })
        .Static("GetDecivePath", [] { return VM::GetDecivePath(); });

    // What param holds depends on the code: Download carries progress, speed and size, Unzip
    // carries progress alone, and CheckVersionFailed carries the URL, the response code and the
    // error text.
    bindings::Enum<Message>(L, "VersionManager.Message")
        .Value("None", Message::None)
        .Value("CheckClientVersionFailed", Message::CheckClientVersionFailed)
        .Value("CheckVersion", Message::CheckVersion)
        .Value("CheckVersionFailed", Message::CheckVersionFailed)
        .Value("Download", Message::Download)
        .Value("DownloadSucc", Message::DownloadSucc)
        .Value("DownloadUseMobileData", Message::DownloadUseMobileData)
        .Value("DownloadUseWifi", Message::DownloadUseWifi)
        .Value("DownloadFailed", Message::DownloadFailed)
        .Value("ZipError", Message::ZipError)
        .Value("Unzip", Message::Unzip)
        .Value("UnzipFailed", Message::UnzipFailed)
        .Value("Finish", Message::Finish)
        .Value("UpdateClient", Message::UpdateClient)
        .Value("RequestFailed", Message::RequestFailed);
}

// A script's download goes in a fixed order: Get makes the request, a DownloadHandlerFileRange is
// built around it, SetDownloadHandler attaches that handler, and Send starts the transfer, which
// can then be awaited.
void BindDownload(lua_State* L) {
    using engine::HttpRequest;
    bindings::Class<HttpRequest>(L, "HttpRequest")
        .Base<engine::Pollable>()  // bind.await(request)
        .Static("Get", [](std::string url) { return HttpRequest::Get(std::move(url)); })
        .Method("SetRequestHeader", [](HttpRequest& r, const std::string& n, const std::string& v) { r.SetRequestHeader(n, v); })
        .Method("GetRequestHeader", [](const HttpRequest& r, const std::string& n) { return r.GetRequestHeader(n); })
        .Method("GetResponseHeader", [](const HttpRequest& r, const std::string& n) { return r.GetResponseHeader(n); })
        .Property("timeout", [](const HttpRequest& r) { return r.Timeout(); }, [](HttpRequest& r, int s) { r.SetTimeout(s); })
        .Method("SetDownloadHandler", [](HttpRequest& r, std::shared_ptr<DownloadHandlerFileRange> h) {
            // The request shares ownership of the handler, while the handler refers to its request
            // weakly, so the two do not keep each other alive.
            r.SetDownloadHandler(std::move(h));
        })
        .Method("Send", [](HttpRequest& r) {
            // Looked up at each Send and not stored, so the request runs in the world that is
            // current at that moment.
            engine::World* world = Facade::GetWorld();
            if (!world) throw std::runtime_error("no world to send the request in");
            r.Send(*world);
        })
        .Method("Abort", [](HttpRequest& r) { r.Abort(); })
        .Property("isDone", [](const HttpRequest& r) { return r.IsDone(); })
        .Property("error", [](const HttpRequest& r) { return r.Error(); })
        .Property("url", [](const HttpRequest& r) { return r.Url(); })
        .Property("responseCode", [](const HttpRequest& r) { return static_cast<std::int64_t>(r.ResponseCode()); });

    using DH = DownloadHandlerFileRange;
    // Request gives null once the request is gone. FileStream only tells whether the file is open
    // and does not hand out the stream itself.
    bindings::Class<DH>(L, "DownloadHandlerFileRange")
        .Factory([](const std::string& path, std::shared_ptr<HttpRequest> request,
                    std::optional<std::function<void(float, float)>> progress) {
            if (!request) throw std::invalid_argument("DownloadHandlerFileRange needs the request it serves");
            return std::make_shared<DH>(path, request, progress.value_or(DH::ProgressDelegate{}));
        })
        .Property("Path", [](const DH& h) { return h.Path.string(); })
        .Property("Request", [](const DH& h) { return h.Request.lock(); })
        .Property("LocalFileSize", &DH::LocalFileSize)
        .Property("TotalFileSize", &DH::TotalFileSize)
        .Property("CurFileSize", &DH::CurFileSize)
        .Property("LastTime", &DH::LastTime)
        .Property("LastDataSize", &DH::LastDataSize)
        .Property("DownloadSpeed", &DH::DownloadSpeed)
        .Property("isDisposed", [](const DH& h) { return h.isDisposed; })
        .Property("FileStream", [](const DH& h) { return h.FileOpen(); })
        .Property("StartDownloadEvent", [](const DH& h) { return h.StartDownloadEvent; },
                  [](DH& h, std::function<void()> f) { h.StartDownloadEvent = std::move(f); })
        .Property("onProgress", [](const DH& h) { return h.onProgress; },
                  [](DH& h, std::function<void(float, float)> f) { h.onProgress = std::move(f); })
        .Property("Speed", [](const DH& h) { return h.Speed(); })
        .Property("FileSize", [](const DH& h) { return h.FileSize(); })
        .Property("DownloadProgress", [](const DH& h) { return h.DownloadProgress(); })
        .Method("GetProgress", [](const DH& h) { return h.GetProgress(); })
        .Method("GetData", [](const DH& h) { return h.GetData(); })
        .Method("GetText", [](const DH& h) { return h.GetText(); })
        .Method("Dispose", [](DH& h) { h.Dispose(); })
        .Method("Clean", [](DH& h) { h.Clean(); })
        .Constant("WRITE_FILE_ERROR", std::string(DH::WRITE_FILE_ERROR));
}

// Archives cross as Lua strings of their bytes.
void BindUnzipAndMD5(lua_State* L) {
    using Progress = std::optional<std::function<void(float)>>;
    // StartUnzipJobSync passes a borrowed view and the script's own function straight to
    // UnzipBuffer. The other two return a job and therefore give it its own copy of the archive,
    // one as a stream and the other as a byte vector, with progress going through the relay.
    bindings::Class<LuaUnzipHelper>(L, "LuaUnzipHelper")
        .Static("StartUnzipJobSync", [](const ByteBuffer& zip, const std::string& releasePath, Progress progress) {
            LuaUnzipHelper::UnzipBuffer(View(zip), releasePath, progress.value_or(LuaUnzipHelper::ProgressCallback{}),
                                        LuaUnzipHelper::EventManagerSink());
        })
        .Static("StartUnzipJob", [](const ByteBuffer& zip, const std::string& releasePath, Progress progress) {
            return JobWithProgress(std::move(progress), [&](LuaUnzipHelper::ProgressCallback cb) {
                return LuaUnzipHelper::StartUnzipJob(StreamOf(zip), releasePath, std::move(cb));
            });
        })
        .Static("StartUnzipThreadJob", [](const ByteBuffer& zip, const std::string& releasePath, Progress progress) {
            return JobWithProgress(std::move(progress), [&](LuaUnzipHelper::ProgressCallback cb) {
                return LuaUnzipHelper::StartUnzipThreadJob(zip.ToVector(), releasePath, std::move(cb));
            });
        });
    bindings::Class<MD5Helper>(L, "MD5Helper")
        .Static("ComputeMD5", [](const ByteBuffer& content) { return MD5Helper::ComputeMD5(View(content)); })
        .Static("MD5ByteToStr", [](const ByteBuffer& md5Value) { return MD5Helper::MD5ByteToStr(View(md5Value)); });
}

void BindLanguage(lua_State* L) {
    using Language = LanguageModel::Language;
    // Instance lends the shared model by address. The factory makes a separate object, owned
    // through its shared pointer.
    bindings::Class<LanguageModel>(L, "LanguageModel")
        .Factory([] { return std::make_shared<LanguageModel>(); })  // reads the preference and the table again
        .StaticProperty("Instance", [] { return &LanguageModel::Instance(); })
        .Static("GetLanShortName", [](Language lan) { return LanguageModel::GetLanShortName(lan); })
        .Static("GetLocalDefaultLan", [] { return LanguageModel::GetLocalDefaultLan(); })
        .Method("GetTextByID", [](const LanguageModel& m, const std::string& id) { return m.GetTextByID(id); })
        .Property("curLan", [](const LanguageModel& m) { return m.curLan; },
                  [](LanguageModel& m, Language lan) { m.curLan = lan; });
    // Scripts must match the mixed case of these names: EN and JPN, but Fr and Ko.
    bindings::Enum<Language>(L, "LanguageModel.Language")
        .Value("None", Language::None)
        .Value("EN", Language::EN)
        .Value("ZHTW", Language::ZHTW)
        .Value("DE", Language::DE)
        .Value("Fr", Language::Fr)
        .Value("ZH", Language::ZH)
        .Value("Ko", Language::Ko)
        .Value("Ru", Language::Ru)
        .Value("Es", Language::Es)
        .Value("Vi", Language::Vi)
        .Value("JPN", Language::JPN);
}

}  // namespace updatebindings

void AddUpdateBinders(bindings::BinderRegistry& reg) {
    using namespace updatebindings;
    // The function captures nothing and works only on the Lua state it is given, so it can run for
    // more than one state.
    reg.Add("update", [](lua_State* L) {
        BindVersionInfo(L);
        BindVersionManager(L);
        BindDownload(L);
        BindUnzipAndMD5(L);
        BindLanguage(L);
    });
}
