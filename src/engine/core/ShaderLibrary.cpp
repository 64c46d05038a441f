/*
 * Keeps shaders by name; adding a name again replaces the entry, while holders of the old shader
 * keep it alive.
 */
#include "engine/core/ShaderLibrary.h"

namespace engine {

std::shared_ptr<Shader> ShaderLibrary::Add(std::string name) {
    auto shader = std::make_shared<Shader>(name);
    shaders_[std::move(name)] = shader;
    return shader;
}

void ShaderLibrary::Add(std::shared_ptr<Shader> shader) {
    // A null shader is ignored.
    if (shader) shaders_[shader->Name()] = std::move(shader);
}

std::shared_ptr<Shader> ShaderLibrary::Find(std::string_view name) const {
    auto it = shaders_.find(name);
    return it == shaders_.end() ? nullptr : it->second;
}

}  // namespace engine
