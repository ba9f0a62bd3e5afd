#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Vec2.h"

namespace cocos2d {

/// One finger on the screen; the location is in points with y up, like the scene.
class Touch : public Ref {
public:
    Touch(int id, const Vec2& location)
        : _id(id), _location(location), _start(location), _previous(location) {}

    int getID() const { return _id; }
    Vec2 getLocation() const { return _location; }
    Vec2 getPreviousLocation() const { return _previous; }
    Vec2 getStartLocation() const { return _start; }
    void moveTo(const Vec2& location) {
        _previous = _location;
        _location = location;
    }

private:
    int _id;
    Vec2 _location;
    Vec2 _start;
    Vec2 _previous;
};

}  // namespace cocos2d
