#pragma once
// The shaders a world can find by name (World::Service<ShaderLibrary>()):
// built-in ones and those that loaded bundles add.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Shader.h"

namespace engine {

class ShaderLibrary {
public:
    // Adds (or replaces) the shader of that name; returns it.
    std::shared_ptr<Shader> Add(std::string name);
    void Add(std::shared_ptr<Shader> shader);
    // Null when there is none of that name.
    std::shared_ptr<Shader> Find(std::string_view name) const;

private:
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders_;
};

}  // namespace engine
