#pragma once

#include <functional>
#include <vector>

#include "engine/events/EventListener.h"

namespace cocos2d {

class Touch;

/// Receives all touches of an event in one call per phase; unset callbacks are skipped.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    using Callback = std::function<void(const std::vector<Touch*>&, Event*)>;

    static EventListenerTouchAllAtOnce* create();

    Callback onTouchesBegan;
    Callback onTouchesMoved;
    Callback onTouchesEnded;
    Callback onTouchesCancelled;

    void onEvent(Event* event) override;

private:
    EventListenerTouchAllAtOnce() : EventListener(Type::TOUCH_ALL_AT_ONCE) {}
};

}  // namespace cocos2d
