#pragma once

#include "engine/platform/ApplicationProtocol.h"

namespace cocos2d {

/// The process's application object: there is one, made by the program's entry point.
///
/// Scope: `run()` calls `applicationDidFinishLaunching()` once, then runs the Director's frames paced by
/// the animation interval until the view's window is closed; while the window is minimised it calls
/// `applicationDidEnterBackground()` once, and `applicationWillEnterForeground()` when it is restored.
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

    void setAnimationInterval(double interval) override;
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    bool openURL(const std::string& url) override;

private:
    bool _inBackground = false;
};

}  // namespace cocos2d
