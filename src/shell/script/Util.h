#pragma once
// Small services scripts call: conversions, scene-object lookup, hashing,
// paths, logging, device state, quality level and byte/string bridging.
// Stateless; main thread for everything that touches scene objects.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bind/ByteBuffer.h"
#include "engine/core/Animator.h"
#include "engine/core/Object.h"
#include "shell/ui/AnimatorStateEvent.h"

namespace engine {
class SceneObject;
class Transform;
class World;
}  // namespace engine

class Util {
public:
    Util() = delete;

    // What a script hands to the general conversions: nothing, a bool, a
    // number or a string.
    using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

    // Declared for scripts; nothing fills it.
    static inline std::vector<std::string> luaPaths{};

    // --- conversions. Numbers round to nearest with ties to even; strings are
    // parsed (whitespace around them allowed). A string that is no number
    // throws std::invalid_argument, a value out of range std::out_of_range,
    // both naming the value.
    static std::int32_t Int(const Value& o);
    static std::int64_t Long(const Value& o);
    // Through single precision, then to 2 decimals with ties to even.
    static float Float(const Value& o);

    // The world's random numbers: integers in [min, max), floats in [min, max].
    static int Random(int min, int max);
    static float Random(float min, float max);

    // Everything up to and including the last "_" removed.
    static std::string Uid(std::string_view uid);
    static std::vector<std::uint8_t> NewList_Byte() { return {}; }
    static std::vector<std::int32_t> NewList_Int() { return {}; }
    // Milliseconds since 1970-01-01 00:00 UTC.
    static std::int64_t GetTime();
    // A random GUID, lower-case hex in groups 8-4-4-4-12.
    static std::string GenNewGuid();
    static std::string CamelToUnderline(std::string_view v);
    static std::string RecoverFromUnderline(std::string_view v, bool isFirstCharUpper);

    // MD5 of the bytes, 32 lower-case hex digits.
    static std::string md5(std::string_view source);
    // MD5 of "<salt>_<signMsg>_<toLang>", 32 upper-case hex digits. The salt is
    // the secret product setting "translationSalt"; without it the result is
    // "" and one error line (never the salt) is logged.
    static std::string GenTransSign(std::string_view signMsg, std::string_view toLang);
    static constexpr std::string_view TranslationSaltKey = "translationSalt";

    // Throws std::invalid_argument on text that is not base64.
    static std::vector<std::uint8_t> FromBase64(std::string_view base64Str);
    static std::vector<std::uint8_t> GetByte(const bindings::ByteBuffer& str) { return str.ToVector(); }
    static bindings::ByteBuffer GetString(std::span<const std::uint8_t> bytes) { return bindings::ByteBuffer(bytes); }

    // --- scene objects
    // The descendant at the slash-separated path, or null.
    static engine::SceneObject* Child(const engine::SceneObject* go, std::string_view subnode);
    static engine::SceneObject* Child(const engine::Transform* go, std::string_view subnode);
    // The same lookup from the parent; null for a root object.
    static engine::SceneObject* Peer(const engine::SceneObject* go, std::string_view subnode);
    static engine::SceneObject* Peer(const engine::Transform* go, std::string_view subnode);
    // Destroys every child, last first; nothing for null.
    static void ClearChild(engine::Transform* go);
    // Gives every material of the mesh and skinned mesh renderers on `trans`
    // and below it the shader of that name. An unknown name changes nothing
    // and logs a warning (a null shader would leave them undrawable).
    static void ReplaceShader(engine::Transform* trans, std::string_view shaderName);
    // The animator's AnimatorStateEvent behaviours over all its states, as
    // weak handles (they go with the animator); empty for null.
    static std::vector<engine::Ref<AnimatorStateEvent>> AnimatorGetBehaviours(engine::Animator* animator);

    // --- files, logging, device
    // The writable data folder, the same as a URL, and the package data
    // folder, each with a trailing "/".
    static std::string DataPath();
    static std::string GetRelativePath();
    static std::string AppContentPath();
    // The whole text of a plain file; "" and one log line when unreadable.
    static std::string GetFileText(const std::string& path);
    // Size in bytes; 0 and one log line when the file is missing.
    static double GetFileSize(const std::string& path);
    static void Log(std::string_view str);
    static void LogWarning(std::string_view str);
    static void LogError(std::string_view str);
    static void SwitchLog(bool on);
    // From the device's network reachability (the "network" setting on a desktop).
    static bool NetAvailable();
    static bool IsWifi();

    static int GetQualityLevelCount();
    static int GetQualityLevel();
    static void SetQualityLevel(int level, bool applyExpensiveChanges);

    // A full Lua collection when the "LuaManager" exists, then the loaded
    // bundles let go of the assets nobody else holds, then memory the process
    // no longer uses goes back to the system.
    static void ClearMemory();

    static bool CheckEnvironment() { return true; }
    static int CheckRuntimeFile() { return 0; }

private:
    static engine::World& World();
};
