/*
 * Maps response types to maker functions in one process-wide registry, whose mutex guards
 * registration, removal and lookup.
 */
#include "shell/net/ResponseFactory.h"

#include <string>

#include "engine/core/Log.h"

ResponseFactory::Registry& ResponseFactory::Types() {
    static Registry registry;
    return registry;
}

void ResponseFactory::Register(std::int32_t rType, Maker maker) {
    Registry& r = Types();
    std::lock_guard lock(r.mutex);
    // Registering a type again replaces its earlier maker.
    r.IdToType[rType] = std::move(maker);
}

void ResponseFactory::Unregister(std::int32_t rType) {
    Registry& r = Types();
    std::lock_guard lock(r.mutex);
    r.IdToType.erase(rType);
}

std::unique_ptr<BaseResponse> ResponseFactory::CreateResponse(std::int32_t rType) {
    // Copied under the lock but run after it is released, so a maker may itself use the factory
    // without deadlocking on the non-recursive mutex.
    Maker maker;
    {
        Registry& r = Types();
        std::lock_guard lock(r.mutex);
        if (const auto found = r.IdToType.find(rType); found != r.IdToType.end()) maker = found->second;
    }
    if (!maker) {
        engine::Log::Error("Response type " + std::to_string(rType) + " not found");
        return nullptr;
    }
    return maker();
}
