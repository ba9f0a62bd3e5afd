/*
 * Turns key presses into changes of the view, the audio engine and the Director, and keeps each
 * choice in the UserDefault. A toggle flips the live state, reads it back and stores what it read,
 * so the stored value follows what the engine reports and not what was asked. applySaved() takes
 * the same three keys the other way, and full screen can only be restored once the Director has
 * its view.
 */
#include "app/HotKeys.h"

#include "engine/audio/AudioEngine.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/platform/GLView.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

using namespace cocos2d;

namespace HotKeys {

void applySaved() {
    UserDefault* settings = UserDefault::getInstance();
    // Only a stored true acts: a stored false, or no entry, leaves the view in the mode it already
    // has.
    if (settings->getBoolForKey(kFullScreen, false))
        if (GLView* view = Director::getInstance()->getOpenGLView()) view->setFullScreen(true);
    AudioEngine::getInstance()->setMuted(settings->getBoolForKey(kMuted, false));
    Director* director = Director::getInstance();
    // The default is the Director's current state, so the overlay stays as it is until a choice
    // has been stored.
    director->setDisplayStats(settings->getBoolForKey(kDisplayStats, director->isDisplayStats()));
}

void install(Node* node) {
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [](EventKeyboard::KeyCode key, Event* event) {
        // Either Enter key counts, but only with Alt held; F11 needs no modifier.
        const bool enter =
            key == EventKeyboard::KeyCode::KEY_ENTER || key == EventKeyboard::KeyCode::KEY_KP_ENTER;
        if (key == EventKeyboard::KeyCode::KEY_F11 ||
            (enter && static_cast<EventKeyboard*>(event)->isAltDown()))
            toggleFullScreen();
        else if (key == EventKeyboard::KeyCode::KEY_M)
            toggleMute();
        else if (key == EventKeyboard::KeyCode::KEY_F3)
            toggleStats();
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
}

void toggleFullScreen() {
    GLView* view = Director::getInstance()->getOpenGLView();
    // Without a view, or when the switch fails, nothing is stored and the earlier choice stands.
    if (!view || !view->setFullScreen(!view->isFullScreen())) return;
    UserDefault::getInstance()->setBoolForKey(kFullScreen, view->isFullScreen());
}

void toggleMute() {
    AudioEngine* audio = AudioEngine::getInstance();
    audio->setMuted(!audio->isMuted());
    UserDefault::getInstance()->setBoolForKey(kMuted, audio->isMuted());
}

void toggleStats() {
    Director* director = Director::getInstance();
    director->setDisplayStats(!director->isDisplayStats());
    UserDefault::getInstance()->setBoolForKey(kDisplayStats, director->isDisplayStats());
}

}  // namespace HotKeys
