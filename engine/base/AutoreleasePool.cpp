#include "engine/base/AutoreleasePool.h"

#include <algorithm>

#include "engine/base/Ref.h"

namespace cocos2d {

AutoreleasePool* AutoreleasePool::getInstance() {
    // Never destroyed: objects may be autoreleased up to the very end of the process.
    static AutoreleasePool* pool = new AutoreleasePool();
    return pool;
}

void AutoreleasePool::addObject(Ref* object) {
    _objects.push_back(object);
}

void AutoreleasePool::clear() {
    // Releasing may destroy objects whose destructors autorelease others: those land in `_objects`
    // afresh and wait for the next drain, so the list being released must be a separate one.
    _draining.swap(_objects);
    for (Ref* object : _draining)
        object->release();
    _draining.clear();
}

bool AutoreleasePool::contains(Ref* object) const {
    return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

}  // namespace cocos2d
