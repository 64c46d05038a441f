/*
 * Ties an object to its anchor and clears that on destruction.
 */
#include "engine/core/Object.h"

namespace engine {

Object::Object() : anchor_(std::make_shared<ObjectAnchor>()) { anchor_->object = this; }

Object::~Object() {
    anchor_->object = nullptr;
    anchor_->destroyed = true;
}

}  // namespace engine
