#pragma once
// The platform and hot-update services the boot calls, in one place so that
// the entry components read as the boot order itself.
#include "engine/core/Routine.h"

class BootServices {
public:
    // Downloaded content is damaged: remove it before any manager exists.
    static void ClearDownloadedData();
    // Messaging dependency check (push start-up when available), sign-in
    // registration, attribution start.
    static engine::Routine<> StartPlatformServices();
    static void InitLocalNotifications();
};
