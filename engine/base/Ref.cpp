/*
 * Keeps a plain, unlocked reference count whose last release deletes the object.
 */
#include "engine/base/Ref.h"

#include <cassert>

#include "engine/base/AutoreleasePool.h"

namespace cocos2d {

Ref::Ref() = default;

Ref::~Ref() = default;

void Ref::retain() {
    assert(_referenceCount > 0 && "retain on a released object");
    ++_referenceCount;
}

void Ref::release() {
    assert(_referenceCount > 0 && "release on a released object");
    // The object may be gone after this, so no member may be used.
    if (--_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

}  // namespace cocos2d
