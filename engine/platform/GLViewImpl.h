#pragma once

#include <map>

#include "engine/platform/GLView.h"

struct SDL_Window;
union SDL_Event;

namespace cocos2d {

class Touch;

/// A GLView on an SDL2 window with an OpenGL 2.1 context.
///
/// Scope: one window with its context; vsync where the display offers it; under SDL's offscreen video
/// driver, a real context with no window on screen, whose swap waits until the frame is drawn (one frame
/// in flight, as a window's swap keeps it). Mouse and touch events are mapped into points and
/// dispatched, and so are the keys EventKeyboard names (no repeats). Window close, minimise and restore
/// are recorded for the Application. Desktop full screen on demand, letterboxed like any window size.
/// Not covered: several windows, text input, changing the screen's mode.
class GLViewImpl : public GLView {
public:
    /// Null, with one line on standard error, when the window or its context cannot be made.
    static GLViewImpl* createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor = 1.0f,
                                      bool resizable = false);

    void beginFrame() override;
    void swapBuffers() override;
    bool isOpenGLReady() override { return _context != nullptr; }
    /// True for a view without any context, whose frames draw nothing (see GLPlatform::kHeadlessDummyVideo).
    bool isHeadless() const { return _headless; }
    void pollEvents() override;
    bool windowShouldClose() override { return _shouldClose; }
    bool isMinimized() override { return _minimized; }
    void end() override;
    Size getDrawableSize() override;
    bool setFullScreen(bool fullScreen) override;
    bool isFullScreen() const override;

    SDL_Window* getWindow() const { return _window; }

    ~GLViewImpl() override;

private:
    GLViewImpl() = default;
    bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor, bool resizable);
    /// Handles one SDL event; events the view does not use (game controllers) are left alone.
    void handleEvent(const SDL_Event& event);
    /// The window's size in the window system's units (the units of mouse positions).
    Size getWindowSize() const;
    void handleFinger(const SDL_Event& event);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;  ///< SDL_GLContext
    bool _shouldClose = false;
    bool _minimized = false;
    bool _mouseDown = false;
    bool _videoStarted = false;  ///< SDL's video subsystem was started by this view
    bool _offscreen = false;     ///< SDL's offscreen driver: nothing is presented
    bool _headless = false;      ///< no context at all (the browser build's dummy video): nothing is drawn
    /// Fingers down now, by SDL finger id; each touch is retained while its finger is down.
    std::map<long long, Touch*> _touches;
};

}  // namespace cocos2d
