#pragma once
// The world the template, scene and version-response targets build into:
// one per process, with every component type the player registers, an
// environment whose package and data folders are empty scratch folders,
// and the shell's facade pointing at it.
#include <filesystem>

namespace engine {
class World;
}

namespace fuzz {

engine::World& ShellWorld();
const std::filesystem::path& PackageFolder();
const std::filesystem::path& DataFolder();

}  // namespace fuzz
