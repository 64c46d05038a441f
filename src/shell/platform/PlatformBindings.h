#pragma once
// Script bindings of the platform services: SignInManager, FacebookManager's
// app events, LocalNotificationService, PushMessageManager, PlatformUtilsSharp,
// and of the frame-rate statistics.
namespace bindings {
class BinderRegistry;
}

void AddPlatformBinders(bindings::BinderRegistry& reg);
