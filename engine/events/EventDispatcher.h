#pragma once

#include <cstddef>
#include <vector>

#include "engine/base/Ref.h"

namespace cocos2d {

class Event;
class EventListener;
class Node;

/// Hands input events to registered listeners.
///
/// Scope: listeners with scene-graph priority belong to a node: they hear events only while that node
/// is in the running scene, nodes drawn later (on top) first, and they are removed when the node is
/// destroyed. A listener that stops the event's propagation ends the dispatch. Listeners added or
/// removed during a dispatch take effect after it. Not covered: fixed priorities, custom events and
/// the accelerometer.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    /// Registers `listener` (retained) for `node`.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node);
    void removeAllEventListeners();
    /// Calls every enabled listener of the event's type whose node is running.
    void dispatchEvent(Event* event);
    /// Number of registered listeners (for tests).
    size_t getListenerCount() const { return _listeners.size(); }

private:
    std::vector<EventListener*> _listeners;
    int _dispatching = 0;
    std::vector<EventListener*> _toAdd;
    std::vector<EventListener*> _toRemove;
};

}  // namespace cocos2d
