// Scenes from their JSON text. Any text must either be refused when
// decoded, or build as a new scene, or leave the open scenes as they were
// with an error logged; the packer's check must agree with the build.
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "FuzzWorld.h"
#include "engine/assets/SceneAsset.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/SceneObjectBuilder.h"
#include "engine/core/World.h"

CELLARS_FUZZ_TARGET(FuzzScene) {
    fuzz::QuietLog();
    engine::World& world = fuzz::ShellWorld();
    const auto scene = fuzz::Decoded([&] { return engine::SceneAsset::Decode("fuzz", std::span(data, size)); });
    if (!scene) return 0;

    const std::size_t baseline = world.ObjectCount();
    const std::size_t scenes = world.Scenes().size();
    fuzz::ErrorCount errors;
    bool valid = true;
    bool built = false;
    try {
        for (const auto& node : scene->Objects())
            valid = valid && engine::SceneObjectBuilder::Validate(node, world.Components()).empty();
        built = engine::SceneLoader::BuildScene(world, *scene, engine::World::LoadMode::Additive);
    } catch (const std::exception& e) {
        fuzz::Fail(std::string("checking or building threw: ") + e.what());
    }
    fuzz::Check(built == valid, built ? "built a scene the check refuses" : "the check passes a scene that fails");
    if (!built) {
        fuzz::Check(errors.Errors() >= 1, "a scene that failed logged no error");
        fuzz::Check(world.Scenes().size() == scenes && world.ObjectCount() == baseline,
                    "a scene that failed changed the open scenes");
    }
    world.Step();
    if (built) fuzz::Check(world.UnloadScene("fuzz"), "the built scene cannot be unloaded");
    world.Step();
    fuzz::Check(world.Scenes().size() == scenes && world.ObjectCount() == baseline,
                "the unloaded scene left objects or scenes behind");
    return 0;
}
