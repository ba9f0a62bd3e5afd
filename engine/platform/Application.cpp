#include "engine/platform/Application.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"

namespace cocos2d {

namespace {
Application* g_application = nullptr;
uint64_t g_frameLimit = 0;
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

bool Application::loopOnce() {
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
    director->mainLoop();
    return true;
}

#ifdef __EMSCRIPTEN__

int Application::run() {
    if (!launch()) {
        Director::destroyInstance();
        return 1;
    }
    // The browser calls the loop once per display frame (the page's animation frames, which stop while
    // the page is hidden). This call does not return: the page keeps the game's objects alive.
    emscripten_set_main_loop_arg(
        [](void* self) {
            if (!static_cast<Application*>(self)->loopOnce()) emscripten_cancel_main_loop();
        },
        this, 0, 1);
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
