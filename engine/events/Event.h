#pragma once

#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Vec2.h"

namespace cocos2d {

class Node;
class Touch;

/// An input event handed to listeners by the EventDispatcher.
class Event : public Ref {
public:
    enum class Type { TOUCH, MOUSE };

    explicit Event(Type type) : _type(type) {}
    Type getType() const { return _type; }
    void stopPropagation() { _stopped = true; }
    bool isStopped() const { return _stopped; }
    /// The node whose listener is being called.
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* target) { _currentTarget = target; }

private:
    Type _type;
    bool _stopped = false;
    Node* _currentTarget = nullptr;
};

/// Touches that began, moved, ended or were cancelled together.
class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };

    EventTouch(EventCode code, std::vector<Touch*> touches)
        : Event(Type::TOUCH), _code(code), _touches(std::move(touches)) {}
    EventCode getEventCode() const { return _code; }
    const std::vector<Touch*>& getTouches() const { return _touches; }

private:
    EventCode _code;
    std::vector<Touch*> _touches;
};

/// A mouse button, move or wheel event; the location is in points with y up, like the scene.
class EventMouse : public Event {
public:
    enum class MouseEventType { MOUSE_NONE, MOUSE_DOWN, MOUSE_UP, MOUSE_MOVE, MOUSE_SCROLL };

    explicit EventMouse(MouseEventType type) : Event(Type::MOUSE), _mouseEventType(type) {}
    MouseEventType getMouseEventType() const { return _mouseEventType; }
    void setCursorPosition(float x, float y) { _location = Vec2(x, y); }
    float getCursorX() const { return _location.x; }
    float getCursorY() const { return _location.y; }
    Vec2 getLocation() const { return _location; }
    void setMouseButton(int button) { _button = button; }
    int getMouseButton() const { return _button; }
    void setScrollData(float x, float y) {
        _scrollX = x;
        _scrollY = y;
    }
    float getScrollX() const { return _scrollX; }
    float getScrollY() const { return _scrollY; }

private:
    MouseEventType _mouseEventType;
    Vec2 _location;
    int _button = -1;
    float _scrollX = 0.0f;
    float _scrollY = 0.0f;
};

}  // namespace cocos2d
