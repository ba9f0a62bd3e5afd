#pragma once

#include <functional>

#include "engine/events/Event.h"
#include "engine/events/EventListener.h"

namespace cocos2d {

/// Receives keys going down and up; unset callbacks are skipped.
class EventListenerKeyboard : public EventListener {
public:
    using Callback = std::function<void(EventKeyboard::KeyCode, Event*)>;

    static EventListenerKeyboard* create();

    Callback onKeyPressed;
    Callback onKeyReleased;

    void onEvent(Event* event) override;

private:
    EventListenerKeyboard() : EventListener(Type::KEYBOARD) {}
};

}  // namespace cocos2d
