#pragma once

#include <string>

namespace cocos2d {

enum class LanguageType {
    ENGLISH,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH
};

/// The callbacks an application gets from the engine, and the engine's default answers.
class ApplicationProtocol {
public:
    enum class Platform { OS_WINDOWS, OS_LINUX, OS_MAC, OS_ANDROID, OS_IPHONE, OS_IPAD, OS_BROWSER };

    virtual ~ApplicationProtocol() = default;

    /// Called once when the engine is ready; false ends the run with a failure.
    virtual bool applicationDidFinishLaunching() = 0;
    /// The window was minimised or lost its surface.
    virtual void applicationDidEnterBackground() = 0;
    /// The window came back.
    virtual void applicationWillEnterForeground() = 0;

    virtual void setAnimationInterval(double interval) = 0;
    /// Asks for GL context attributes before the view is made; the default asks for nothing.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

}  // namespace cocos2d
