/*
 * Exposes the script host's own C++ classes to Lua by pairing script names with the functions and
 * fields behind them. AddScriptBinders stores one callback in the registry under "script"; when
 * that callback runs with a lua_State, the Bind functions fill the state one after another.
 * Function and member pointers are used where a signature fits as it is, casts where an overload
 * has to be picked, and lambdas where a call needs adapting, such as from a scene object to its
 * transform. Nothing is kept here between calls: the bindings live in the state passed in.
 */
#include "shell/script/ScriptBindings.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bind/BinderRegistry.h"
#include "bind/Class.h"
#include "bind/DescribedClass.h"
#include "engine/core/SceneObject.h"
#include "shell/script/AnimEventCallLua.h"
#include "shell/script/BezierUtils.h"
#include "shell/script/ColliderEnterTrigger.h"
#include "shell/script/ColliderLeaveTrigger.h"
#include "shell/script/LifecycleCallback.h"
#include "shell/script/LifecycleListener.h"
#include "shell/script/LuaBehaviour.h"
#include "shell/script/LuaFileUtils.h"
#include "shell/script/LuaLoader.h"
#include "shell/script/LuaManager.h"
#include "shell/script/LuaUtil.h"
#include "shell/script/ReporterLuaInputMessageReceiver.h"
#include "shell/script/ScriptComponents.h"
#include "shell/script/SoundManager.h"
#include "shell/script/TimerManager.h"
#include "shell/script/UIEvent.h"
#include "shell/script/UITextIdToString.h"
#include "shell/script/Util.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

// Whole and within int's range, so the integer form can take it.
bool IntBound(double v) {
    // NaN fails the first test because it equals nothing, itself included; infinity passes that
    // test and fails the range. So 2.5 is refused as not whole, and 3000000000 because it is above
    // 2147483647. Both int limits are exact as doubles, so the comparisons do not round.
    return v == std::floor(v) && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

void BindUtil(lua_State* L) {
    // Inside each lambda the parameter type is fixed, so the compiler picks the matching Util
    // overload; choosing between entries that share a script name is left to the binding layer
    // when the script calls. Another accepted type therefore needs another entry under the same
    // name.
    bindings::Class<Util>(L, "Util")
        // The general conversions take what a script has: a number, a string or a bool.
        .Static("Int", [](double v) { return Util::Int(v); })
        .Static("Int", [](const std::string& v) { return Util::Int(v); })
        .Static("Int", [](bool v) { return Util::Int(v); })
        .Static("Float", [](double v) { return Util::Float(v); })
        .Static("Float", [](const std::string& v) { return Util::Float(v); })
        .Static("Float", [](bool v) { return Util::Float(v); })
        .Static("Long", [](double v) { return Util::Long(v); })
        .Static("Long", [](const std::string& v) { return Util::Long(v); })
        .Static("Long", [](bool v) { return Util::Long(v); })
        // Lua has one number type: whole bounds take the integer form, [min, max);
        // bounds past int's range take the float form rather than a wild conversion.
        .Static("Random",
                [](double min, double max) -> double {
                    // Both bounds must qualify. Random(1, 10) takes the integer form and gives a
                    // whole number from 1 to 9. Random(0, 1) is whole too, so it also takes the
                    // integer form, whose range [0, 1) holds just 0; a script that wants a
                    // fraction has to pass a bound that is not whole.
                    if (IntBound(min) && IntBound(max))
                        return Util::Random(static_cast<int>(min), static_cast<int>(max));
                    // One unfit bound is enough to get here: Random(0, 2.5) passes 0.0f and 2.5f.
                    // Both branches widen to double, so the script sees one return type.
                    return Util::Random(static_cast<float>(min), static_cast<float>(max));
                })
        .Static("Uid", [](const std::string& uid) { return Util::Uid(uid); })
        .Static("NewList_Byte", &Util::NewList_Byte)
        .Static("NewList_Int", &Util::NewList_Int)
        .Static("GetTime", &Util::GetTime)
        .Static("GenNewGuid", &Util::GenNewGuid)
        .Static("CamelToUnderline", [](const std::string& v) { return Util::CamelToUnderline(v); })
        .Static("RecoverFromUnderline",
                [](const std::string& v, bool upper) { return Util::RecoverFromUnderline(v, upper); })
        .Static("md5", [](const std::string& s) { return Util::md5(s); })
        .Static("GenTransSign", [](const std::string& m, const std::string& l) { return Util::GenTransSign(m, l); })
        .Static("FromBase64", [](const std::string& s) { return Util::FromBase64(s); })
        .Static("GetByte", &Util::GetByte)
        .Static("GetString", [](const std::vector<std::uint8_t>& b) { return Util::GetString(b); })
        .Static("Child", [](SceneObject* go, const std::string& p) { return Util::Child(go, p); })
        .Static("Peer", [](SceneObject* go, const std::string& p) { return Util::Peer(go, p); })
        .Static("ClearChild", [](SceneObject* go) { Util::ClearChild(go ? go->GetTransform() : nullptr); })
        .Static("ReplaceShader", [](SceneObject* go, const std::string& shader) {
            // The script passes a scene object while Util wants its transform. A null object is
            // forwarded as a null transform instead of being dereferenced here; ClearChild above
            // does the same.
            Util::ReplaceShader(go ? go->GetTransform() : nullptr, shader);
        })
        .StaticProperty("DataPath", &Util::DataPath)
        .Static("GetRelativePath", &Util::GetRelativePath)
        .Static("AppContentPath", &Util::AppContentPath)
        .Static("GetFileText", &Util::GetFileText)
        .Static("GetFileSize", &Util::GetFileSize)
        .Static("Log", [](const std::string& s) { Util::Log(s); })
        .Static("LogWarning", [](const std::string& s) { Util::LogWarning(s); })
        .Static("LogError", [](const std::string& s) { Util::LogError(s); })
        .Static("SwitchLog", &Util::SwitchLog)
        .StaticProperty("NetAvailable", &Util::NetAvailable)
        .StaticProperty("IsWifi", &Util::IsWifi)
        .Static("GetQualityLevelCount", &Util::GetQualityLevelCount)
        .Static("GetQualityLevel", &Util::GetQualityLevel)
        .Static("SetQualityLevel", &Util::SetQualityLevel)
        .Static("ClearMemory", &Util::ClearMemory)
        .Static("CheckEnvironment", &Util::CheckEnvironment)
        .Static("CheckRuntimeFile", &Util::CheckRuntimeFile)
        .Static("AnimatorGetBehaviours", &Util::AnimatorGetBehaviours);

    // These addresses are taken without a cast, which compiles only while each function has a
    // single signature. Adding an overload to one of them makes its line ambiguous, and it then
    // needs a cast or a lambda as in the other classes.
    bindings::Class<LuaUtil>(L, "LuaUtil")
        .Static("SetPosition", &LuaUtil::SetPosition)
        .Static("SetScale", &LuaUtil::SetScale)
        .Static("SetSize", &LuaUtil::SetSize)
        .Static("GetSize", &LuaUtil::GetSize);

    using P3 = Vector3 (*)(float, Vector3, Vector3, Vector3);
    using P4 = Vector3 (*)(float, Vector3, Vector3, Vector3, Vector3);
    using L3 = std::vector<Vector3> (*)(Vector3, Vector3, Vector3, int);
    using L4 = std::vector<Vector3> (*)(Vector3, Vector3, Vector3, Vector3, int);
    // The three-point and four-point forms share a script name and differ in argument count:
    // CalculateCubicBezierPoint with 4 arguments is P3 and with 5 is P4, and GetBeizerList with 4
    // is L3 and with 5 is L4. The strings are the names scripts call, so their spelling has to
    // stay as it is.
    bindings::Class<BezierUtils>(L, "BezierUtils")
        .Static("CalculateCubicBezierPoint", static_cast<P3>(&BezierUtils::CalculateCubicBezierPoint))
        .Static("CalculateCubicBezierPoint", static_cast<P4>(&BezierUtils::CalculateCubicBezierPoint))
        .Static("GetBeizerList", static_cast<L3>(&BezierUtils::GetBeizerList))
        .Static("GetBeizerList", static_cast<L4>(&BezierUtils::GetBeizerList));
}

void BindSound(lua_State* L) {
    // The two sources go through getter and setter pairs because the members behind them are
    // private references; effectVolume is a public data member, so its pointer alone gives scripts
    // both reading and writing. PlayVoice takes a span, which owns nothing, so the lambda receives
    // the samples in a vector that stays alive until the call returns.
    bindings::Class<SoundManager>(L, "SoundManager")
        .Base<engine::Component>()
        .Property("BGaudio", &SoundManager::BGaudio, &SoundManager::SetBGaudio)
        .Property("VoiceAudio", &SoundManager::VoiceAudio, &SoundManager::SetVoiceAudio)
        .Property("effectVolume", &SoundManager::effectVolume)
        .Method("PlayBacksound", &SoundManager::PlayBacksound)
        .Method("StopBackground", &SoundManager::StopBackground)
        .Method("PlaySoundEffect", &SoundManager::PlaySoundEffect)
        .Method("PlayVoice", [](SoundManager& m, const std::vector<float>& voice) { m.PlayVoice(voice); });
}

void BindTimers(lua_State* L) {
    // A script can build a timer with no arguments and starts from the field defaults, such as
    // repeat 0 for no limit. "repeat" is a reserved word in Lua, so scripts must write
    // info["repeat"], as info.repeat does not parse; "delete" is reserved in C++ only, hence the
    // underscore on the member. The host callback TimerUpdateCS is not exposed, so scripts deal
    // with TimerUpdate alone.
    bindings::Class<TimerInfo>(L, "TimerInfo")
        .Constructor<>()
        .Property("tick", &TimerInfo::tick)
        .Property("stop", &TimerInfo::stop)
        .Property("delete", &TimerInfo::delete_)
        .Property("TimerUpdate", &TimerInfo::TimerUpdate)
        .Property("interval", &TimerInfo::interval)
        .Property("repeat", &TimerInfo::repeat)
        .Property("startTime", &TimerInfo::startTime)
        .Property("lastTime", &TimerInfo::lastTime);
    using Set = void (TimerManager::*)(bindings::LuaFunction, float, std::int32_t);
    using Clean = void (TimerManager::*)(const bindings::LuaFunction&);
    // The casts select the overloads that take a Lua function. SetInterval returns nothing, so a
    // script gets no handle back and CleanInterval is given a function instead. Interval reads
    // through the getter, while its setter writes the interval field directly.
    bindings::Class<TimerManager>(L, "TimerManager")
        .Base<engine::Component>()
        .Property("Interval", &TimerManager::Interval, [](TimerManager& m, float v) { m.interval = v; })
        .Method("SetInterval", static_cast<Set>(&TimerManager::SetInterval))
        .Method("CleanInterval", static_cast<Clean>(&TimerManager::CleanInterval))
        .Method("AddTimerEvent", &TimerManager::AddTimerEvent)
        .Method("RemoveTimerEvent", &TimerManager::RemoveTimerEvent)
        .Method("StopTimerEvent", &TimerManager::StopTimerEvent)
        .Method("ResumeTimerEvent", &TimerManager::ResumeTimerEvent)
        .Method("Count", [](TimerManager& m) { return static_cast<int>(m.objects().size()); });
}

void BindComponents(lua_State* L) {
    // Their fields come from their descriptions; methods are added below.
    bindings::BindDescriptions(L, ScriptComponents::Descriptions());

    using Init0 = void (LuaBehaviour::*)();
    using Init1 = void (LuaBehaviour::*)(bindings::LuaTable);
    // The name must match the one used in ScriptComponents::Descriptions, so that these methods
    // join the fields bound from there. Init and CallLuaFunction each have two forms, told apart
    // by the extra argument. Add and Get hand back null for a null scene object, and Get also when
    // the object has no such component.
    bindings::Class<LuaBehaviour>(L, "LuaBehaviour")
        .Property("LuaObject", [](LuaBehaviour& b) { return b.LuaObject(); })
        .Method("Init", static_cast<Init0>(&LuaBehaviour::Init))
        .Method("Init", static_cast<Init1>(&LuaBehaviour::Init))
        .Method("CallLuaFunction", [](LuaBehaviour& b, const std::string& f) { b.CallLuaFunction(f); })
        .Method("CallLuaFunction", [](LuaBehaviour& b, const std::string& f, bindings::LuaRef arg) {
            b.CallLuaFunction(f, arg);
        })
        .Static("Add", [](SceneObject* go) { return go ? go->AddComponent<LuaBehaviour>() : nullptr; })
        .Static("Get", [](SceneObject* go) { return go ? go->GetComponent<LuaBehaviour>() : nullptr; });

    // The callbacks are data members, so a script assigns them on the component that Add returns.
    // Add does not look for an existing component first, unlike a Get.
    bindings::Class<LifecycleCallback>(L, "LifecycleCallback")
        .Property("onAwake", &LifecycleCallback::onAwake)
        .Property("onEnable", &LifecycleCallback::onEnable)
        .Property("onStart", &LifecycleCallback::onStart)
        .Property("onUpdate", &LifecycleCallback::onUpdate)
        .Property("onLateUpdate", &LifecycleCallback::onLateUpdate)
        .Property("onDisable", &LifecycleCallback::onDisable)
        .Property("onDestroy", &LifecycleCallback::onDestroy)
        .Static("Add", [](SceneObject* go) { return go ? go->AddComponent<LifecycleCallback>() : nullptr; });
    using GetGo = LifecycleListener* (*)(SceneObject*);
    // Compared with LifecycleCallback, this one offers visibility and trigger callbacks but no
    // per-frame ones. Get is bound directly with no null check around it, so a null scene object
    // is passed on to LifecycleListener::Get; the cast picks the overload that takes a scene
    // object.
    bindings::Class<LifecycleListener>(L, "LifecycleListener")
        .Property("onAwake", &LifecycleListener::onAwake)
        .Property("onEnable", &LifecycleListener::onEnable)
        .Property("onStart", &LifecycleListener::onStart)
        .Property("onBecameInvisible", &LifecycleListener::onBecameInvisible)
        .Property("onBecameVisible", &LifecycleListener::onBecameVisible)
        .Property("onTriggerEnter", &LifecycleListener::onTriggerEnter)
        .Property("onTriggerExit", &LifecycleListener::onTriggerExit)
        .Property("onDisable", &LifecycleListener::onDisable)
        .Property("onDestroy", &LifecycleListener::onDestroy)
        .Static("Get", static_cast<GetGo>(&LifecycleListener::Get));
    // A script sets callback on the result of Add, so it has to check for nil first when the scene
    // object may be null.
    bindings::Class<ColliderEnterTrigger>(L, "ColliderEnterTrigger")
        .Property("callback", &ColliderEnterTrigger::callback)
        .Static("Add", [](SceneObject* go) { return go ? go->AddComponent<ColliderEnterTrigger>() : nullptr; });
    bindings::Class<ColliderLeaveTrigger>(L, "ColliderLeaveTrigger")
        .Property("callback", &ColliderLeaveTrigger::callback)
        .Static("Add", [](SceneObject* go) { return go ? go->AddComponent<ColliderLeaveTrigger>() : nullptr; });
    // UIEvent and UITextIdToString get one method each here; eventName, eventTag and textId
    // already came with the descriptions. AnimEventCallLua and the Lua property kinds have no
    // entry in this function because their described fields are all that scripts get.
    bindings::Class<UIEvent>(L, "UIEvent").Method("eventHandler", &UIEvent::eventHandler);
    bindings::Class<UITextIdToString>(L, "UITextIdToString").Method("SetText", &UITextIdToString::SetText);
    // Called from a script, this skips the name check in ReceiveMessage and runs the text directly
    // in the state that ScriptState finds.
    bindings::Class<ReporterLuaInputMessageReceiver>(L, "ReporterLuaInputMessageReceiver")
        .Method("OnDoLua", &ReporterLuaInputMessageReceiver::OnDoLua);
}

// The manager of the state scripts run in, and the loader that reads their
// files. InitStart and DestroyLua are left out: called from a script they
// would make or tear down the very state that calls them.
void BindScriptHost(lua_State* L) {
    // DoString is registered twice so that the chunk name is optional for a script.
    bindings::Class<LuaManager>(L, "LuaManager")
        .Base<engine::Component>()
        .Method("LuaGC", &LuaManager::LuaGC)
        .Method("DoFile", &LuaManager::DoFile)
        .Method("DoString", [](LuaManager& m, const std::string& chunk) { m.DoString(chunk); })
        .Method("DoString", [](LuaManager& m, const std::string& chunk, const std::string& name) { m.DoString(chunk, name); })
        .Method("Require", &LuaManager::Require);
    // The three properties use lambdas on purpose: a pointer to a data member would let scripts
    // write it, while a lambda getter leaves it read-only. The lambdas return by value, so
    // searchPaths is a copy and changing it does not alter the search; scripts go through
    // AddSearchPath and RemoveSearchPath for that.
    bindings::Class<LuaFileUtils>(L, "LuaFileUtils")
        .StaticProperty("Instance", [] { return LuaFileUtils::Instance(); })
        .Property("beZip", [](const LuaFileUtils& u) { return u.beZip; })
        .Property("is64Platform", [](const LuaFileUtils& u) { return u.is64Platform; })
        .Property("searchPaths", [](const LuaFileUtils& u) { return u.searchPaths; })
        .Method("AddSearchPath", [](LuaFileUtils& u, const std::string& path) { return u.AddSearchPath(path); })
        .Method("AddSearchPath", [](LuaFileUtils& u, const std::string& path, bool front) { return u.AddSearchPath(path, front); })
        .Method("RemoveSearchPath", &LuaFileUtils::RemoveSearchPath)
        .Method("ReadFile", [](LuaFileUtils& u, const std::string& name) { return u.ReadFile(name); })
        .Method("ReadDownLoadFile", [](const LuaFileUtils& u, const std::string& name) { return u.ReadDownLoadFile(name); })
        .Method("FindFile", [](const LuaFileUtils& u, const std::string& name) { return u.FindFile(name); })
        .Method("FindFileError", [](const LuaFileUtils& u, const std::string& name) { return u.FindFileError(name); })
        .Static("GetOSDir", &LuaFileUtils::GetOSDir);
    // LuaLoader adds no members of its own here; through Base, scripts use the LuaFileUtils ones
    // on it.
    bindings::Class<LuaLoader>(L, "LuaLoader").Base<LuaFileUtils>();
}

}  // namespace

void AddScriptBinders(bindings::BinderRegistry& reg) {
    // No Lua state exists at this point as far as this function is concerned: the lambda captures
    // nothing and works on whichever state it is later given. A new Bind function has no effect
    // until it is called in here.
    reg.Add("script", [](lua_State* L) {
        BindScriptHost(L);
        BindUtil(L);
        BindSound(L);
        BindTimers(L);
        BindComponents(L);
    });
}
