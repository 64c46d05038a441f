/*
 * The constructor clears the static state of the platform classes and then gives the world a new
 * DesktopJavaBridge. The destructor clears the statics again, so that what one test sets in them
 * is not carried into the next.
 */
#pragma once
// An app fixture whose platform classes start clean and talk to a programmed Java bridge.
#include <memory>

#include "../app/AppFixture.h"
#include "engine/platform/DesktopJavaBridge.h"
#include "shell/platform/AndroidTapticManager.h"
#include "shell/platform/FacebookManager.h"
#include "shell/platform/FcmManager.h"
#include "shell/platform/PlatformServices.h"
#include "shell/platform/PlatformUtilsSharp.h"
#include "shell/platform/PushMessageManager.h"
#include "shell/platform/SignInManager.h"

class PlatformFixture : public AppFixture {
protected:
    PlatformFixture() : java(std::make_shared<engine::DesktopJavaBridge>()) {
        ResetStatics();
        PlatformServices::Of(world).SetJava(java);
    }
    ~PlatformFixture() override { ResetStatics(); }

    static void ResetStatics() {
        SignInManager::Reset();
        PlatformUtilsSharp::Reset();
        AndroidTapticManager::Reset();
        FacebookManager::ResetShare();
        PushMessageManager::Token.reset();
        FcmManager::isFirebaseInitialized = false;
    }
    void UseAndroid() { world.GetApplication().SetPlatformName("Android"); }

    // Also held by the world's PlatformServices, so a test can program the bridge that the shell
    // code calls.
    std::shared_ptr<engine::DesktopJavaBridge> java;
};
