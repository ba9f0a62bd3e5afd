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
    enum class Type { TOUCH, MOUSE, KEYBOARD };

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

/// A key going down or up. Held keys do not repeat. Only the keys named here are reported.
class EventKeyboard : public Event {
public:
    enum class KeyCode {
        KEY_NONE,
        KEY_ESCAPE,
        KEY_ENTER,
        KEY_KP_ENTER,
        KEY_SPACE,
        KEY_LEFT_ALT,
        KEY_RIGHT_ALT,
        KEY_LEFT_CTRL,
        KEY_RIGHT_CTRL,
        KEY_LEFT_SHIFT,
        KEY_RIGHT_SHIFT,
        KEY_F1,
        KEY_F2,
        KEY_F3,
        KEY_F4,
        KEY_F5,
        KEY_F6,
        KEY_F7,
        KEY_F8,
        KEY_F9,
        KEY_F10,
        KEY_F11,
        KEY_F12,
        KEY_A,
        KEY_B,
        KEY_C,
        KEY_D,
        KEY_E,
        KEY_F,
        KEY_G,
        KEY_H,
        KEY_I,
        KEY_J,
        KEY_K,
        KEY_L,
        KEY_M,
        KEY_N,
        KEY_O,
        KEY_P,
        KEY_Q,
        KEY_R,
        KEY_S,
        KEY_T,
        KEY_U,
        KEY_V,
        KEY_W,
        KEY_X,
        KEY_Y,
        KEY_Z,
        KEY_0,
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9,
    };

    EventKeyboard(KeyCode key, bool pressed, bool altDown)
        : Event(Type::KEYBOARD), _key(key), _pressed(pressed), _altDown(altDown) {}
    KeyCode getKeyCode() const { return _key; }
    bool isPressed() const { return _pressed; }
    /// Whether either Alt key was held when this key went down or up.
    bool isAltDown() const { return _altDown; }

private:
    KeyCode _key;
    bool _pressed;
    bool _altDown;
};

}  // namespace cocos2d
