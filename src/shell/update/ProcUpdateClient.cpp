/*
 * Decides whether the installed client may go on to patching. Entering the procedure initializes
 * the resources, puts up the loading screen and starts the version check as a coroutine, which
 * changes to "ProcUpdate" only on a clear negative answer.
 */
#include "shell/update/ProcUpdateClient.h"

#include <memory>

#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "shell/app/AppFacade.h"
#include "shell/app/GameManager.h"
#include "shell/app/ManagerName.h"
#include "shell/resources/ResourceManager.h"
#include "shell/update/VersionManager.h"

void ProcUpdateClient::onBegin(const ProcParams&) {
    Instance = this;
    UpdateClient();
}

void ProcUpdateClient::UpdateClient() {
    auto* resources = Facade::GetManager<ResourceManager>(ManagerName::Resource);
    // Must precede ShowLoadingScreen, which loads its template through this same manager.
    if (resources) resources->Initialize("data");
    ShowLoadingScreen();
    RetryCheck();
}

// Repeats the check alone, so a retry does not add a second loading screen.
void ProcUpdateClient::RetryCheck() {
    if (GameManager* game = AppFacade::gameManager()) game->StartRoutine(DoUpdateClient());
}

void ProcUpdateClient::ShowLoadingScreen() {
    auto* resources = Facade::GetManager<ResourceManager>(ManagerName::Resource);
    engine::World* world = Facade::GetWorld();
    if (!resources || !world) return;
    const auto asset = std::dynamic_pointer_cast<engine::ObjectTemplate>(resources->LoadAsset(kLoadingTemplate));
    // Null for a failed load and also for an asset of another type. The check still runs without
    // the screen.
    if (!asset) {
        engine::Log::Error(std::string("the loading screen ") + kLoadingTemplate + " cannot be loaded");
        return;
    }
    engine::SceneObject* init = world->Find("init");
    engine::Transform* parent = init ? init->GetTransform()->Find("ScreenCanvas2D/Loading") : nullptr;
    if (!parent) {
        engine::Log::Error("the loading screen has no place: no \"init/ScreenCanvas2D/Loading\" in the scene");
        return;
    }
    engine::SceneObject* screen = engine::Instantiate(*asset, *parent);
    if (!screen) return;
    screen->SetName("LoadingBg");
    if (auto* rect = screen->GetComponent<engine::RectTransform>()) {
        // Anchors on the parent's opposite corners with zero offsets make the screen fill its
        // parent at any size.
        rect->SetAnchors({0, 0}, {1, 1});
        rect->SetOffsets({0, 0}, {0, 0});
    }
}

engine::Routine<> ProcUpdateClient::DoUpdateClient() {
    auto* versions = Facade::GetManager<VersionManager>(ManagerName::Version);
    if (!versions) {
        engine::Log::Error("ProcUpdateClient: no Versionmanager is registered");
        co_return;
    }
    const std::optional<bool> mustUpdateClient = co_await versions->NeedUpdateClient();
    // An empty result counts as true, so an undecided check stops here just like a required client
    // update.
    if (mustUpdateClient.value_or(true)) co_return;  // a dialog is showing
    if (GameManager* game = AppFacade::gameManager())
        game->ChangeState("ProcUpdate", std::vector<std::string>{"login"}, {});
}
