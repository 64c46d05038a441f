#pragma once
// Script bindings of the application core: AppFacade, Facade, Manager, Base,
// GameManager, Proc and EventManager.
namespace bindings {
class BinderRegistry;
}

void AddAppBinders(bindings::BinderRegistry& reg);
