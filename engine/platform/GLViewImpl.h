#pragma once

#include <atomic>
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
/// are recorded for the Application. Desktop full screen on demand, letterboxed like any window size: the
/// drawable's size is the window system's own where it can be asked (WindowSystemSize), so the view
/// always fits what is really there; a full-screen request the window system does not carry out (no
/// window manager, a refusing one) is taken back at once and the window keeps its size; leaving full
/// screen always returns to the window as it was.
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
    /// The drawable's size in pixels as the window system last said: asked again (under X11 a round trip
    /// to the server) only after the window system tells of a change (the window resized, maximised,
    /// restored, shown, moved to another display, a display changed, full screen toggled), not every
    /// frame.
    Size getDrawableSize() override;
    bool setFullScreen(bool fullScreen) override;
    bool isFullScreen() const override;

    SDL_Window* getWindow() const { return _window; }

    /// Shows the image file at `path` (PNG, any size; 64 x 64 suits every system) as the window's icon;
    /// false, with one line naming the file, when it does not load.
    bool setIcon(const std::string& path);
    /// True when SDL fell back on a driver that shows nothing (offscreen, dummy) because the system has no
    /// display, rather than because SDL_VIDEODRIVER asked for it: a game must not run unseen.
    bool hasNoDisplay() const { return _noDisplay; }

    /// Stands in for the window system's answer to "how large is the window now" (tests: a full-screen
    /// request refused). Null puts back the real one.
    using SizeProbe = Size (*)(SDL_Window* window);
    static void setWindowSystemProbe(SizeProbe probe);

    ~GLViewImpl() override;

private:
    GLViewImpl() = default;
    bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor, bool resizable);
    /// Handles one SDL event; events the view does not use (game controllers) are left alone.
    void handleEvent(const SDL_Event& event);
    /// The window's size in the window system's units (the units of mouse positions).
    Size getWindowSize() const;
    void handleFinger(const SDL_Event& event);
    /// SDL's event watch: sees every event as SDL queues it, whoever reads the queue, and marks the
    /// drawable's size for asking again when the event may have changed it.
    static int watchEvent(void* view, SDL_Event* event);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;  ///< SDL_GLContext
    bool _shouldClose = false;
    bool _minimized = false;
    bool _mouseDown = false;
    bool _videoStarted = false;  ///< SDL's video subsystem was started by this view
    bool _offscreen = false;     ///< SDL's offscreen driver: nothing is presented
    bool _headless = false;      ///< no context at all (the browser build's dummy video): nothing is drawn
    bool _noDisplay = false;     ///< a headless driver that nobody asked for
    bool _fullScreen = false;    ///< full screen asked for and carried out
    int _windowedWidth = 0, _windowedHeight = 0;  ///< the window's size before full screen
    /// The drawable's size last asked, in pixels, and whether it must be asked again. Atomic: SDL may run
    /// its event watches on the thread that queues the event.
    Size _drawable;
    std::atomic<bool> _drawableStale{true};
    bool _watching = false;  ///< watchEvent is installed
    /// Fingers down now, by SDL finger id; each touch is retained while its finger is down.
    std::map<long long, Touch*> _touches;
};

}  // namespace cocos2d
