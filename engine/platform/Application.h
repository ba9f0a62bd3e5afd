#pragma once

#include <cstdint>

#include "engine/platform/ApplicationProtocol.h"
#include "engine/platform/FixedStepClock.h"

namespace cocos2d {

/// The process's application object: there is one, made by the program's entry point.
///
/// Scope: `run()` calls `applicationDidFinishLaunching()` once, then runs the Director's frames paced by
/// the animation interval until the view's window is closed; while the window is minimised it calls
/// `applicationDidEnterBackground()` once, and `applicationWillEnterForeground()` when it is restored.
/// In the browser the loop is the page's animation frames: each runs the frame updates that the real time
/// since the last asks for (FixedStepClock: 60 a second on any display, a few at most per animation frame)
/// and draws once; a hidden page stops the game and pauses its sound; `run()` does not return to its
/// caller: the page lives on.
/// Not covered: audio, URLs (openURL only reports failure), localisation beyond English.
class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;

    /// The application object made last, or null.
    static Application* getInstance();

    /// The launch and the frame loop; returns the process exit code: 0 after the window closed,
    /// 1 when the launch failed.
    int run();
    /// Only the launch: true when `applicationDidFinishLaunching()` succeeded.
    bool launch();
    /// Handles the view's pending window events (close, minimise, restore) once.
    void handleWindowEvents();
    /// Frames the loop has begun: 0 during the launch, then 1 from the start of the first frame (before its
    /// events and pads are read), as a pad script numbers them.
    uint64_t framesBegun() const { return _framesBegun; }
    /// After `frames` frames the loop of any application begins no more but keeps the window (0: no limit).
    static void setFrameLimit(uint64_t frames);

#ifdef __EMSCRIPTEN__
    /// The page was hidden (true) or shown again: the game and its sound stop, or go on.
    void setPageHidden(bool hidden);
    /// In the browser, one frame update per animation frame whatever the time between them, as the
    /// simulator steps (for checks that must not wait for real time); by default the real time decides.
    static void setOneUpdatePerDisplayFrame(bool oneEach);
#endif

    void setAnimationInterval(double interval) override;
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    bool openURL(const std::string& url) override;

private:
    /// One turn of the loop (drawn, or only updated); false once the window is closed.
    bool loopOnce(bool render = true);
#ifdef __EMSCRIPTEN__
    /// One animation frame of the browser's.
    void browserFrame();
    FixedStepClock _clock;
#endif

    bool _inBackground = false;
    uint64_t _framesBegun = 0;
};

}  // namespace cocos2d
