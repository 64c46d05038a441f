#pragma once
// The platform and hot-update services the boot calls, in one place so that
// the entry components read as the boot order itself.
#include "engine/core/Routine.h"

class BootServices {
public:
    // Downloaded content is damaged: remove it before any manager exists.
    static void ClearDownloadedData();
    // A patch apply that a kill interrupted is dropped or finished before
    // anything reads the data folder; one that cannot be finished would leave
    // a mixed tree, so the downloaded data is cleared instead.
    static void FinishInterruptedPatch();
    // Messaging dependency check (push start-up when available), sign-in
    // registration, attribution start.
    static engine::Routine<> StartPlatformServices();
    static void InitLocalNotifications();
};
