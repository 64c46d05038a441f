#pragma once
// Draws a mesh deformed by a skeleton with the renderer's materials.
#include "engine/core/Renderer.h"

namespace engine {

class SkinnedMeshRenderer : public Renderer {
public:
    std::string_view TypeName() const override { return "SkinnedMeshRenderer"; }
};

}  // namespace engine
