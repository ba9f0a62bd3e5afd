#pragma once

#include <string>

#include "engine/base/Rect.h"
#include "engine/base/Ref.h"
#include "engine/base/Size.h"
#include "engine/base/Vec2.h"

namespace cocos2d {

/// The surface the Director draws into.
///
/// Scope: a logical size in points that stays as created (the design size), whatever the real window
/// does; the drawable's pixels show that logical area scaled to fit and letterboxed. Input positions are
/// mapped back into points. Subclasses provide the window. A drawable beyond the GL's greatest viewport
/// shows the view at the greatest size that fits, centred (input mapping does not follow that limit).
class GLView : public Ref {
public:
    /// The logical size the game works in, in points.
    const Size& getFrameSize() const { return _designSize; }
    Size getVisibleSize() const { return _designSize; }
    Size getDesignResolutionSize() const { return _designSize; }
    const std::string& getViewName() const { return _viewName; }
    float getFrameZoomFactor() const { return _zoomFactor; }
    bool isResizable() const { return _resizable; }

    /// Makes the view's GL context current and sets the viewport for the frame.
    virtual void beginFrame() = 0;
    virtual void swapBuffers() = 0;
    virtual bool isOpenGLReady() = 0;
    /// Reads the window system's events, dispatching input to the Director's event dispatcher.
    virtual void pollEvents() = 0;
    /// True once the user asked to close the window.
    virtual bool windowShouldClose() = 0;
    /// True while the window is minimised or hidden.
    virtual bool isMinimized() = 0;
    virtual void end() = 0;
    /// The drawable's size in pixels now.
    virtual Size getDrawableSize() = 0;
    /// Covers the whole screen (desktop full screen: the screen keeps its mode) or returns to a window;
    /// the logical size stays as it is. False when the view cannot.
    virtual bool setFullScreen(bool fullScreen) {
        (void)fullScreen;
        return false;
    }
    virtual bool isFullScreen() const { return false; }
    /// Maps a window position in the window system's units (y down) to points (y up).
    Vec2 windowToPoints(float windowX, float windowY, const Size& windowSize) const;
    /// The viewport rectangle in pixels for a drawable of `drawable` pixels: scaled to fit, centred, and
    /// never larger than the GL's greatest viewport (a bigger one would be cut to that size on one axis
    /// only, stretching the view), so a window of any size shows the whole view undistorted.
    Rect viewportFor(const Size& drawable) const;
    /// The GL's greatest viewport in pixels; a zero size for no limit.
    const Size& getMaxViewportSize() const { return _maxViewport; }

protected:
    GLView() = default;

    Size _designSize;
    std::string _viewName;
    float _zoomFactor = 1.0f;
    bool _resizable = false;
    /// Set by the subclass once its context is known; zero for no limit.
    Size _maxViewport;
};

}  // namespace cocos2d
