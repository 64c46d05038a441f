#pragma once
// The shared event vocabulary. Only the ones marked "host" are raised by the
// shell; scripts raise and consume the others among themselves.
namespace EventDef {
inline constexpr const char* UI_ON_VERSIONUPDATE_MESSAGE = "ui_on_versionupdate_message";  // host
inline constexpr const char* EVENT_START_PHP_REQ = "event_start_php_req";
inline constexpr const char* EVENT_END_PHP_REQ = "event_end_php_req";
inline constexpr const char* EVENT_TIMEOUT_PHP_REQ = "event_timeout_php_req";
inline constexpr const char* EVENT_BACKGROUND_REQUEST_TIMEOUT = "event_background_request_timeout";
inline constexpr const char* SYS_NETWORK_ERROR = "sys_network_error";
inline constexpr const char* SYS_ANOTHER_DAY = "sys_another_day";
inline constexpr const char* SYS_TCP_CONNECT_FINISH = "sys_tcp_connect_success";
inline constexpr const char* SYS_TCP_DISCONNECTED = "sys_tcp_disconnected";
inline constexpr const char* SYS_TCP_RECONNECT_FAIL = "sys_tcp_reconnect_fail";
inline constexpr const char* BATTLE_EVENT = "battle_event";
inline constexpr const char* UNZIP_PROGRESS = "UNZIP_PROGRESS";                      // host
inline constexpr const char* CHECK_CONFIGMD5_PROGRESS = "CHECK_CONFIGMD5_PROGRESS";  // host
inline constexpr const char* WRITE_FILE_ERROR = "WRITE_FILE_ERROR";                  // host
}  // namespace EventDef
