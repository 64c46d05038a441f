/*
 * Runs the boot as one routine that OnStart launches. Repair comes first, before the platform
 * services or managers start; StartUp comes last, after the platform routine has finished.
 */
#include "shell/app/Main.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/app/AppFacade.h"
#include "shell/app/BootServices.h"
#include "shell/diag/Reporter.h"

engine::Ref<Main> Main::Instance;

namespace {
bool DataFileExists(std::string_view name) {
    std::error_code ec;
    // With ec given, exists reports a failed check as false instead of throwing, so it counts as
    // no marker.
    return std::filesystem::exists(engine::Environment::Current().GetPaths().PersistentDataPath() / name, ec);
}
}  // namespace

void Main::OnCreate() { Instance = engine::Ref<Main>(this); }

void Main::OnStart() { StartRoutine(Start()); }

void Main::CheckNeedDeleteRes() {
    BootServices::FinishInterruptedPatch();
    if (DataFileExists(FileMissingMarker)) BootServices::ClearDownloadedData();
}

engine::Routine<> Main::Start() {
    co_await engine::NextFrame{};
    CheckNeedDeleteRes();
    co_await ChannelDoStartup();
    if (DataFileExists(LogViewerMarker)) Reporter::Open(GetWorld());
    BootServices::InitLocalNotifications();
    AppFacade::Instance().StartUp();
}

engine::Routine<> Main::ChannelDoStartup() {
    co_await BootServices::StartPlatformServices();
}
