#pragma once
// Registry names of the managers. Every lookup uses exactly these keys:
// "Versionmanager" has a lower-case m and the timer manager is "TimeManager".
namespace ManagerName {
inline constexpr const char* Lua = "LuaManager";
inline constexpr const char* Game = "GameManager";
inline constexpr const char* Timer = "TimeManager";
inline constexpr const char* Sound = "SoundManager";
inline constexpr const char* Network = "NetworkManager";
inline constexpr const char* Resource = "ResourceManager";
inline constexpr const char* Thread = "ThreadManager";
inline constexpr const char* Version = "Versionmanager";
inline constexpr const char* Event = "EventManager";
inline constexpr const char* Record = "RecordManager";  // names no registered manager
inline constexpr const char* Database = "DatabaseManager";
}  // namespace ManagerName
