/*
 * Hands the whole touch list of an event to the callback for its phase, in a single call.
 */
#include "engine/events/EventListenerTouchAllAtOnce.h"

#include "engine/events/Event.h"

namespace cocos2d {

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new EventListenerTouchAllAtOnce();
    // The first reference is left to the autorelease pool, so whoever keeps the listener must
    // retain it.
    listener->autorelease();
    return listener;
}

void EventListenerTouchAllAtOnce::onEvent(Event* event) {
    if (!event || event->getType() != Event::Type::TOUCH) return;
    auto* touch = static_cast<EventTouch*>(event);
    const Callback* callback = nullptr;
    switch (touch->getEventCode()) {
        case EventTouch::EventCode::BEGAN:
            callback = &onTouchesBegan;
            break;
        case EventTouch::EventCode::MOVED:
            callback = &onTouchesMoved;
            break;
        case EventTouch::EventCode::ENDED:
            callback = &onTouchesEnded;
            break;
        case EventTouch::EventCode::CANCELLED:
            callback = &onTouchesCancelled;
            break;
    }
    // An unset callback has to be skipped, since calling an empty std::function throws
    // std::bad_function_call.
    if (callback && *callback) (*callback)(touch->getTouches(), event);
}

}  // namespace cocos2d
