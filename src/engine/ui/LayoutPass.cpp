#include "engine/ui/LayoutPass.h"

#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace engine {

LayoutPass::LayoutPass(World& world) : world_(world) {
    world_.SetLayoutPass([this] { Run(); });
}

LayoutPass::~LayoutPass() { world_.SetLayoutPass(nullptr); }

LayoutPass& LayoutPass::Of(World& world) { return world.Service<LayoutPass>(); }

int LayoutPass::Run() {
    rebuiltLastPass_ = 0;
    if (dirty_.empty()) return 0;
    int rebuilt = 0;
    // Marked parents first, so each rebuild starts from a clean parent;
    // rebuilding may mark more (a listener moving a rectangle): next pass.
    std::vector<Ref<RectTransform>> list = std::move(dirty_);
    dirty_.clear();
    for (const auto& r : list)
        if (RectTransform* rect = r.get(); rect && rect->IsDirty()) rebuilt += rect->RebuildDirty();
    rebuiltLastPass_ = rebuilt;
    return rebuilt;
}

}  // namespace engine
