/*
 * Builds one Shell on the first call to any accessor and returns references into it, so whatever
 * one input leaves in the world is still there for the next.
 */
#include "FuzzWorld.h"

#include <memory>

#include "FuzzSupport.h"
#include "engine/core/World.h"
#include "engine/io/Environment.h"
#include "shell/app/Facade.h"
#include "shell/app/ShellComponents.h"

namespace fuzz {
namespace {

// Member order matters: env is made from both folders, and scope from env.
struct Shell {
    std::filesystem::path package = FreshFolder("package");
    std::filesystem::path data = FreshFolder("data");
    std::unique_ptr<engine::Environment> env = engine::Environment::ForDesktop(package, data);
    engine::Environment::Scope scope{*env};
    engine::World world;
    Shell() {
        ShellComponents::Register(world.Components());
        Facade::SetWorld(&world);
    }
    // Runs before world is destroyed, so the facade never holds a dangling pointer.
    ~Shell() { Facade::SetWorld(nullptr); }
};

Shell& Instance() {
    static Shell shell;
    return shell;
}

}  // namespace

engine::World& ShellWorld() { return Instance().world; }
const std::filesystem::path& PackageFolder() { return Instance().package; }
const std::filesystem::path& DataFolder() { return Instance().data; }

}  // namespace fuzz
