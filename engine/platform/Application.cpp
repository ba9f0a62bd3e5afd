#include "engine/platform/Application.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "engine/audio/AudioEngine.h"
#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"

namespace cocos2d {

namespace {
Application* g_application = nullptr;
uint64_t g_frameLimit = 0;
bool g_oneUpdatePerDisplayFrame = false;
// While minimised the loop waits for the window system at most this long between checks.
constexpr int kBackgroundWaitMs = 250;
}  // namespace

Application::Application() {
    g_application = this;
}

Application::~Application() {
    if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() {
    return g_application;
}

bool Application::launch() {
    initGLContextAttrs();
    return applicationDidFinishLaunching();
}

void Application::handleWindowEvents() {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view) return;
    view->pollEvents();
    const bool minimized = view->isMinimized();
    if (minimized && !_inBackground) {
        _inBackground = true;
        applicationDidEnterBackground();
    } else if (!minimized && _inBackground) {
        _inBackground = false;
        applicationWillEnterForeground();
    }
}

bool Application::loopOnce(bool render) {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view) return false;
    if (g_frameLimit && _framesBegun >= g_frameLimit) {
        handleWindowEvents();  // the window stays: it still hears its close
        return !view->windowShouldClose();
    }
    ++_framesBegun;
    handleWindowEvents();
    if (view->windowShouldClose()) return false;
    if (_inBackground) {
        --_framesBegun;  // no frame after all
        return true;
    }
    director->mainLoop(render);
    return true;
}

#ifdef __EMSCRIPTEN__

namespace {

// The browser's page is hidden or shown: the game and its sound stop with it and go on with it.
EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
    static_cast<Application*>(self)->setPageHidden(event->hidden != 0);
    return EM_FALSE;
}

}  // namespace

void Application::setPageHidden(bool hidden) {
    if (hidden == _inBackground) return;
    _inBackground = hidden;
    if (hidden) {
        AudioEngine::getInstance()->setPaused(true);
        applicationDidEnterBackground();
    } else {
        _clock.restart();  // the time away is no time to catch up
        applicationWillEnterForeground();
        AudioEngine::getInstance()->setPaused(false);
    }
}

void Application::setOneUpdatePerDisplayFrame(bool oneEach) {
    g_oneUpdatePerDisplayFrame = oneEach;
}

void Application::browserFrame() {
    // Each frame update steps 1/60 s of game time; the clock says how many the real time since the last
    // animation frame asks for, and only the last of them draws.
    const int updates = g_oneUpdatePerDisplayFrame ? 1 : _clock.advance(emscripten_get_now() / 1000.0);
    for (int i = 0; i < updates; ++i) {
        const bool last = i + 1 == updates || (g_frameLimit && _framesBegun + 1 >= g_frameLimit);
        if (!loopOnce(last)) {
            emscripten_cancel_main_loop();
            return;
        }
        if (last) break;
    }
}

int Application::run() {
    if (!launch()) {
        Director::destroyInstance();
        return 1;
    }
    Director::getInstance()->setFixedFrameTime(static_cast<float>(_clock.step()));
    emscripten_set_visibilitychange_callback(this, EM_FALSE, &visibilityChanged);
    // The browser calls the loop once per display frame (the page's animation frames, which stop while
    // the page is hidden). This call does not return: the page keeps the game's objects alive.
    emscripten_set_main_loop_arg([](void* self) { static_cast<Application*>(self)->browserFrame(); }, this, 0,
                                 1);
    return 0;
}

#else

int Application::run() {
    if (!launch()) {
        Director::destroyInstance();
        return 1;
    }
    Director* director = Director::getInstance();
    using Clock = std::chrono::steady_clock;
    auto nextFrame = Clock::now();
    while (true) {
        if (!loopOnce()) break;
        if (_inBackground) {
            // No frames while minimised: sleep until the window system has something to say.
            SDL_WaitEventTimeout(nullptr, kBackgroundWaitMs);
            nextFrame = Clock::now();
            continue;
        }

        // Pace by the animation interval (the swap may already have waited for vsync); sleep, never spin.
        const auto interval = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(director->getAnimationInterval()));
        nextFrame += interval;
        const auto now = Clock::now();
        if (nextFrame > now)
            std::this_thread::sleep_until(nextFrame);
        else if (now - nextFrame > interval * 4)
            nextFrame = now;  // far behind (a stall): do not try to catch up with a burst of frames
    }
    Director::destroyInstance();
    return 0;
}

#endif

void Application::setFrameLimit(uint64_t frames) {
    g_frameLimit = frames;
}

void Application::setAnimationInterval(double interval) {
    Director::getInstance()->setAnimationInterval(interval);
}

LanguageType Application::getCurrentLanguage() {
    return LanguageType::ENGLISH;
}

const char* Application::getCurrentLanguageCode() {
    return "en";
}

Application::Platform Application::getTargetPlatform() {
#if defined(_WIN32)
    return Platform::OS_WINDOWS;
#elif defined(__EMSCRIPTEN__)
    return Platform::OS_BROWSER;
#else
    return Platform::OS_LINUX;
#endif
}

bool Application::openURL(const std::string&) {
    return false;
}

}  // namespace cocos2d
