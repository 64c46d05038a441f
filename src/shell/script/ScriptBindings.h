#pragma once
// Script access to the script host's own classes: LuaManager, the loader
// (LuaFileUtils.Instance, LuaLoader), Util, LuaUtil,
// BezierUtils, SoundManager (with audio sources and clips), TimerManager and
// TimerInfo, LuaBehaviour and the property kinds, and the callback relays.
namespace bindings {
class BinderRegistry;
}

void AddScriptBinders(bindings::BinderRegistry& reg);
