#pragma once
// The game's entry component: repairs damaged downloaded data, starts the
// platform services in a fixed order, opens the log viewer when marked, then
// hands over to AppFacade::StartUp.
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

class Main : public engine::Behaviour {
public:
    std::string_view TypeName() const override { return "Main"; }

    // The Main of the running scene; set on creation, never cleared (a
    // destroyed one reads as null).
    static engine::Ref<Main> Instance;

    engine::Ref<engine::Component> UICamera;
    engine::Ref<engine::Transform> UICanvasRoot;

    void OnCreate() override;
    void OnStart() override;

    // Removes downloaded content when "file_missing.txt" marks it damaged.
    void CheckNeedDeleteRes();
    engine::Routine<> ChannelDoStartup();

    // Marker files in the writable data folder.
    static constexpr std::string_view FileMissingMarker = "file_missing.txt";
    static constexpr std::string_view LogViewerMarker = "plumtreegarde";

private:
    engine::Routine<> Start();
};
