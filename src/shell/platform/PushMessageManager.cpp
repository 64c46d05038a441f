#include "shell/platform/PushMessageManager.h"


#include "engine/core/Log.h"
#include "shell/platform/FcmManager.h"
#include "shell/platform/MessagingSdk.h"

std::optional<std::string> PushMessageManager::Token;

void PushMessageManager::Init() {
    MessagingSdk::Current().tokenReceived = &PushMessageManager::OnTokenReceived;
    FcmManager::InitializeFirebase();
}

void PushMessageManager::Destroy() {
    FcmManager::Destroy();
    MessagingSdk::Current().tokenReceived = nullptr;
}

void PushMessageManager::OnTokenReceived(const std::string& token) {
    Token = token;
    // The token identifies the device to the push service: it is not logged.
    engine::Log::Info("Received Registration Token: ");
}
