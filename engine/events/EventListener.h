#pragma once

#include "engine/base/Ref.h"

namespace cocos2d {

class Event;
class Node;

/// Base of the listeners registered with the EventDispatcher.
class EventListener : public Ref {
public:
    enum class Type { TOUCH_ALL_AT_ONCE, MOUSE, KEYBOARD };

    Type getType() const { return _type; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    /// The node the listener was registered with (scene-graph priority), or null.
    Node* getAssociatedNode() const { return _node; }
    void setAssociatedNode(Node* node) { _node = node; }

    /// Calls the matching callback of this listener for `event`.
    virtual void onEvent(Event* event) = 0;

protected:
    explicit EventListener(Type type) : _type(type) {}

private:
    Type _type;
    bool _enabled = true;
    Node* _node = nullptr;
};

}  // namespace cocos2d
