/*
 * Forwards each boot step to the update, channel or notification code that does the work.
 */
#include "shell/app/BootServices.h"

#include "shell/update/PatchTransaction.h"
#include "shell/update/VersionManager.h"
#include "shell/platform/ChannelStartup.h"
#include "shell/platform/LocalNotificationService.h"

void BootServices::ClearDownloadedData() { VersionManager::ClearDownLoadData(); }

void BootServices::FinishInterruptedPatch() {
    if (!PatchTransaction::Recover()) ClearDownloadedData();
}

// Ends only once the channel start-up has, so a caller awaiting it is held until then.
engine::Routine<> BootServices::StartPlatformServices() { co_await ChannelStartup::ChannelDoStartup(); }

void BootServices::InitLocalNotifications() { LocalNotificationService::Inst().Init(); }
