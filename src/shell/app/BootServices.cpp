#include "shell/app/BootServices.h"

#include "engine/core/Log.h"

// The hot-update and platform subsystems complete these.
void BootServices::ClearDownloadedData() { engine::Log::Warning("downloaded data is marked damaged"); }

engine::Routine<> BootServices::StartPlatformServices() { co_return; }

void BootServices::InitLocalNotifications() {}
