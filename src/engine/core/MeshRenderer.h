#pragma once
// Draws a mesh with the renderer's materials.
#include "engine/core/Renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
public:
    std::string_view TypeName() const override { return "MeshRenderer"; }
};

}  // namespace engine
