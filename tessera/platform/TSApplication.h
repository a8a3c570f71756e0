#pragma once
// The shared application. The platform backend (platform/ios) implements it; the
// game's application delegate derives from it and is constructed once per process.

#include <string>

#include "tessera/platform/TSApplicationProtocol.h"

namespace tessera {

class Application : public ApplicationProtocol {
public:
    // Makes this object the shared application.
    Application();
    // Clears the shared application.
    ~Application() override;

    // Null when no application was constructed.
    static Application* getInstance();

    // didFinishLaunching, then (when it answers true) starts the frame clock. Returns 0
    // either way; the frames then come from the run loop, not from this call.
    int run();

    // Changes the frame clock's rate: display refreshes per frame = trunc(seconds x 60).
    // An interval refused by isUsableAnimationInterval is logged and the rate kept.
    void setAnimationInterval(float interval) override;
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    // The bundle's short version string, or "" when it has none.
    const char* getVersion() override;
    bool openURL(const char* url) override;
    // Reserved slot for later platform notifications; does nothing.
    virtual void reservedHook();

private:
    std::string _version;  // backs the pointer getVersion hands out
};

// Whether the frame clock can wait `seconds` between frames: more than zero and at most a
// day. NaN, infinities and the rest would stop the frames for good.
bool isUsableAnimationInterval(float seconds);

} // namespace tessera
