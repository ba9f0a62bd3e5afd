/*
 * Ties a few keys to display and sound choices that outlast the run. At start the saved choices go
 * from UserDefault to the view, the audio engine and the Director; afterwards a key press runs a
 * toggle, which changes the live object first and then stores the state that object reports. The
 * live object therefore decides what is saved.
 */
#include "app/HotKeys.h"

#include <cstdio>

#include "engine/audio/AudioEngine.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/platform/GLView.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

using namespace cocos2d;

namespace HotKeys {

float volumeOf(const std::string& text) {
    // Three digits at most, so std::stoi can neither throw nor overflow. A sign, a space or a
    // decimal point is refused here; "101" passes and fails the range test below, while "50" gives
    // 0.5.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1.0f;
    const int percent = std::stoi(text);
    return percent <= 100 ? static_cast<float>(percent) / 100.0f : -1.0f;
}

void applySaved() {
    UserDefault* settings = UserDefault::getInstance();
    // Full screen is only ever switched on here; a saved false leaves the view as it is.
    if (settings->getBoolForKey(kFullScreen, false))
        if (GLView* view = Director::getInstance()->getOpenGLView()) view->setFullScreen(true);
    const std::string volume = settings->getStringForKey(kVolume, "100");
    float master = volumeOf(volume);
    if (master < 0.0f) {
        std::fprintf(stderr, "settings.txt: volume=%s is not a whole number from 0 to 100; full volume\n",
                     volume.c_str());
        // Only the running volume is replaced; the bad setting itself stays stored.
        master = 1.0f;
    }
    AudioEngine::getInstance()->setMasterVolume(master);
    AudioEngine::getInstance()->setMuted(settings->getBoolForKey(kMuted, false));
    Director* director = Director::getInstance();
    // With nothing saved, the Director's present value is the default, so the overlay does not
    // change.
    director->setDisplayStats(settings->getBoolForKey(kDisplayStats, director->isDisplayStats()));
}

void install(Node* node) {
    auto* listener = EventListenerKeyboard::create();
    // The callback captures nothing, so it holds no pointer to the node. Enter without Alt matches
    // no branch and does nothing.
    listener->onKeyPressed = [](EventKeyboard::KeyCode key, Event* event) {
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
    // Without a view, or when the switch fails, the saved choice stays as it was.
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
