#pragma once

#include <cstddef>
#include <vector>

namespace cocos2d {

class Ref;

/// The engine's one autorelease pool, drained by the Director once per frame.
///
/// Scope: a single pool (no nested pools). Draining releases every object added since the last
/// drain, once per time it was added; objects autoreleased while draining wait for the next drain.
class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();

    /// Takes over one reference of `object` until the next `clear()`.
    void addObject(Ref* object);
    /// Releases every object added so far.
    void clear();
    /// True when `object` waits in the pool.
    bool contains(Ref* object) const;
    /// Number of pending releases.
    size_t size() const { return _objects.size(); }

private:
    std::vector<Ref*> _objects;
    std::vector<Ref*> _draining;
};

}  // namespace cocos2d
