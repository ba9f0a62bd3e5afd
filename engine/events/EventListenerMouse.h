#pragma once

#include <functional>

#include "engine/events/EventListener.h"

namespace cocos2d {

/// Receives mouse button, move and wheel events; unset callbacks are skipped.
class EventListenerMouse : public EventListener {
public:
    using Callback = std::function<void(Event*)>;

    static EventListenerMouse* create();

    Callback onMouseDown;
    Callback onMouseUp;
    Callback onMouseMove;
    Callback onMouseScroll;

    void onEvent(Event* event) override;

private:
    EventListenerMouse() : EventListener(Type::MOUSE) {}
};

}  // namespace cocos2d
