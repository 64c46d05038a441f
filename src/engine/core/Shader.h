#pragma once
// A shader as far as the headless engine knows one: its name. Materials
// refer to shaders; the world's ShaderLibrary finds them by name.
#include <string>

#include "engine/core/Object.h"

namespace engine {

class Shader : public Object {
public:
    explicit Shader(std::string name) { SetName(std::move(name)); }
    std::string_view TypeName() const override { return "Shader"; }
};

}  // namespace engine
