#pragma once
// The platform-neutral face of the running application: the hooks the game's
// application delegate overrides and the questions scripts ask the platform.

namespace tessera {

enum class LanguageType {
    ENGLISH = 0,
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
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
};

class ApplicationProtocol {
public:
    // Platform numbers answered by getTargetPlatform.
    enum class Platform {
        OS_IPHONE = 4,
        OS_IPAD = 5,
    };

    // Destroys the script engine manager, then the pool manager, in that order.
    virtual ~ApplicationProtocol();

    // True lets the main loop start.
    virtual bool didFinishLaunching() = 0;
    virtual void didEnterBackground() = 0;
    virtual void willEnterForeground() = 0;
    virtual void setAnimationInterval(float interval) = 0;  // seconds per frame
    // Sets the GL context attributes before the GL view is made; the default keeps them.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    // Two letters at most, zero-terminated, in a process-wide buffer that every call overwrites.
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual const char* getVersion() = 0;
    virtual bool openURL(const char* url) = 0;
};

} // namespace tessera
