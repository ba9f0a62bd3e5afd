/*
 * Queues a key-down and a key-up event with the same key and modifiers, then has the Application
 * handle its window events once.
 */
#include "tests/support/KeyPress.h"

#include "engine/platform/Application.h"

namespace testsupport {

void pressKey(SDL_Keycode key, Uint16 modifiers) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        // Zeroed anew for each event, so fields not set below stay 0.
        SDL_Event event = {};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
    }
    cocos2d::Application::getInstance()->handleWindowEvents();
}

}  // namespace testsupport
