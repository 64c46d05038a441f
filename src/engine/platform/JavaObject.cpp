/*
 * Asks a handle's peer for its class name; null handles share one static string, so the returned
 * reference stays valid.
 */
#include "engine/platform/JavaObject.h"

namespace engine {

const std::string& JavaObject::ClassName() const {
    static const std::string kNone;
    return peer_ ? peer_->ClassName() : kNone;
}

}  // namespace engine
