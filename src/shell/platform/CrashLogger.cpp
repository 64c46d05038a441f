#include "shell/platform/CrashLogger.h"

#include <lua.hpp>

#include "bind/LuaState.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "engine/platform/NativeStack.h"
#include "shell/app/Facade.h"
#include "shell/app/ManagerName.h"
#include "shell/script/LuaManager.h"

namespace {

// The script's traceback when a script is running on the main thread (an
// error a script logs through a binding: its own call site tells reports
// apart, the binding's native frames are the same for all of them), else the
// host's stack.
std::string CallerStack() {
    if (engine::Log::IsMainThread()) {
        try {
            LuaManager* manager = Facade::GetManager<LuaManager>(ManagerName::Lua);
            if (bindings::LuaState* state = manager ? manager->lua() : nullptr) {
                lua_State* L = state->L();
                lua_Debug ar;
                if (lua_getstack(L, 0, &ar)) {
                    luaL_traceback(L, L, nullptr, 0);  // pushes the text
                    std::string traceback = lua_tostring(L, -1);
                    lua_pop(L, 1);
                    return traceback;
                }
            }
        } catch (const std::exception&) {
            // No usable script host: the host's stack says where.
        }
    }
    return engine::NativeStack::Capture();
}

}  // namespace

CrashLogger* CrashLogger::instance = nullptr;
std::string CrashLogger::sBundleID = "com.velkaro.stillrook";
std::string CrashLogger::sUserID = "-1";
std::string CrashLogger::sServerID = "-1";
bool CrashLogger::sInitSuccess = false;
std::string CrashLogger::sVersion;
bool CrashLogger::_sIsTest = false;
std::string CrashLogger::_server;

std::string CrashLogger::EndpointFor(std::string_view host) {
    if (host.empty()) return {};
    // "host:port" keeps its port: a local crash server on a free port in tests.
    const std::size_t colon = host.rfind(':');
    const bool hasPort = colon != std::string_view::npos && colon + 1 < host.size() &&
                         host.find(':') == colon &&
                         host.find_first_not_of("0123456789", colon + 1) == std::string_view::npos;
    return "http://" + std::string(host) + (hasPort ? "" : ":" + std::to_string(EndpointPort)) + EndpointPath;
}

void CrashLogger::Reset() {
    instance = nullptr;
    sBundleID = "com.velkaro.stillrook";
    sUserID = "-1";
    sServerID = "-1";
    sInitSuccess = false;
    sVersion.clear();
    _sIsTest = false;
    _server.clear();
}

void CrashLogger::OnCreate() {
    if (_server.empty() && engine::Environment::HasCurrent())
        _server = EndpointFor(engine::Environment::Current().GetSettings().GetString(HostSetting));
    // Errors then carry the stack they were logged from, which is what
    // reports are told apart by.
    engine::Log::SetStackTraceProvider(&CallerStack);
    // The log tells listeners on the logging thread: a worker's entry is
    // passed over before anything of this component is touched.
    listener_ = engine::Log::AddListener([this](const engine::LogMessage& m) {
        if (m.workerThread) return;
        LogCallback(m.message, m.stackTrace, m.type);
    });
    instance = this;
}

void CrashLogger::OnDestroy() {
    // A destroyed component must not be called again by the log.
    engine::Log::RemoveListener(listener_);
    if (instance == this) instance = nullptr;
}

void CrashLogger::LogCallback(const std::string& condition, const std::string& stackTrace, engine::LogType type) {
    if (type != engine::LogType::Error && type != engine::LogType::Exception) return;
    std::string text = std::string(type == engine::LogType::Error ? "Error" : "Exception") + ": " + condition + "\n" +
                       stackTrace;
    if (!_errorCacheList.insert(stackTrace).second) return;
    AddLog(text);
}

void CrashLogger::AddLog(const std::string& log) {
    auto poster = std::make_shared<CrashLogPoster>();
    poster->Init(_server, log);
    _loaderQueue.push_back(std::move(poster));
}

void CrashLogger::Update() {
    if (_IsPosting() || _loaderQueue.empty()) return;
    _currentPoster = std::move(_loaderQueue.front());
    _loaderQueue.pop_front();
    StartRoutine(_currentPoster->PostErrorLog(GetWorld()));
}
