/*
 * Turns a keyboard event into one call of the pressed or the released callback; checking the type
 * first is what makes the static cast to EventKeyboard valid.
 */
#include "engine/events/EventListenerKeyboard.h"

namespace cocos2d {

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new EventListenerKeyboard();
    listener->autorelease();
    return listener;
}

void EventListenerKeyboard::onEvent(Event* event) {
    if (!event || event->getType() != Event::Type::KEYBOARD) return;
    auto* key = static_cast<EventKeyboard*>(event);
    const Callback& callback = key->isPressed() ? onKeyPressed : onKeyReleased;
    if (callback) callback(key->getKeyCode(), event);
}

}  // namespace cocos2d
