/*
 * Routes a mouse event to the one callback that matches its kind, once the null and type checks
 * have made the downcast valid.
 */
#include "engine/events/EventListenerMouse.h"

#include "engine/events/Event.h"

namespace cocos2d {

EventListenerMouse* EventListenerMouse::create() {
    auto* listener = new EventListenerMouse();
    listener->autorelease();
    return listener;
}

void EventListenerMouse::onEvent(Event* event) {
    if (!event || event->getType() != Event::Type::MOUSE) return;
    auto* mouse = static_cast<EventMouse*>(event);
    // Stays null for MOUSE_NONE, so such an event reaches no callback.
    const Callback* callback = nullptr;
    switch (mouse->getMouseEventType()) {
        case EventMouse::MouseEventType::MOUSE_DOWN:
            callback = &onMouseDown;
            break;
        case EventMouse::MouseEventType::MOUSE_UP:
            callback = &onMouseUp;
            break;
        case EventMouse::MouseEventType::MOUSE_MOVE:
            callback = &onMouseMove;
            break;
        case EventMouse::MouseEventType::MOUSE_SCROLL:
            callback = &onMouseScroll;
            break;
        case EventMouse::MouseEventType::MOUSE_NONE:
            break;
    }
    // The pointer tells whether the kind has a callback, the function whether one was set.
    if (callback && *callback) (*callback)(event);
}

}  // namespace cocos2d
