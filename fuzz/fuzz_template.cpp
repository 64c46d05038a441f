// Object templates from their JSON text. Any text must either be refused
// when decoded, or instantiate, or fail to instantiate with an error logged
// and nothing left in the world; the packer's check (Validate) must agree
// with instantiation. A made tree must live through a frame and go away
// whole when destroyed.
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "FuzzWorld.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/SceneObjectBuilder.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

CELLARS_FUZZ_TARGET(FuzzTemplate) {
    fuzz::QuietLog();
    engine::World& world = fuzz::ShellWorld();
    const auto original =
        fuzz::Decoded([&] { return engine::ObjectTemplate::Decode("fuzz.prefab", std::span(data, size)); });
    if (!original) return 0;

    const std::size_t baseline = world.ObjectCount();
    fuzz::ErrorCount errors;
    std::vector<std::string> faults;
    engine::SceneObject* made = nullptr;
    try {
        faults = engine::SceneObjectBuilder::Validate(original->Root(), world.Components());
        made = engine::Instantiate(*original, world);
    } catch (const std::exception& e) {
        fuzz::Fail(std::string("checking or instantiating threw: ") + e.what());
    }
    if (made && !faults.empty()) fuzz::Fail("instantiated a template the check refuses: " + faults.front());
    fuzz::Check(made || !faults.empty(), "the check passes a template that does not instantiate");
    if (!made) fuzz::Check(errors.Errors() >= 1, "a failed instantiation logged no error");
    world.Step();
    if (made) engine::Destroy(made);
    world.Step();
    fuzz::Check(world.ObjectCount() == baseline, "objects were left in the world");
    return 0;
}
