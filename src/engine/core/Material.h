#pragma once
// What a renderer draws with: a shader (and, in a drawing engine, its values).
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Shader.h"

namespace engine {

class Material : public Object {
public:
    explicit Material(std::string name = {}, std::shared_ptr<Shader> s = nullptr) : shader(std::move(s)) {
        SetName(std::move(name));
    }
    std::string_view TypeName() const override { return "Material"; }

    std::shared_ptr<Shader> shader;
};

}  // namespace engine
