#include "engine/platform/Application.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"

namespace cocos2d {

namespace {
Application* g_application = nullptr;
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

int Application::run() {
    if (!launch()) {
        Director::destroyInstance();
        return 1;
    }
    Director* director = Director::getInstance();
    using Clock = std::chrono::steady_clock;
    auto nextFrame = Clock::now();
    while (true) {
        GLView* view = director->getOpenGLView();
        if (!view) break;
        handleWindowEvents();
        if (view->windowShouldClose()) break;
        if (_inBackground) {
            // No frames while minimised: sleep until the window system has something to say.
            SDL_WaitEventTimeout(nullptr, kBackgroundWaitMs);
            nextFrame = Clock::now();
            continue;
        }
        director->mainLoop();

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
#ifdef _WIN32
    return Platform::OS_WINDOWS;
#else
    return Platform::OS_LINUX;
#endif
}

bool Application::openURL(const std::string&) {
    return false;
}

}  // namespace cocos2d
