#pragma once
// The shell's settings from the bundle's "config.json": today only the screen
// orientation ({"init_cfg": {"isLandscape": false}} gives portrait).

namespace tessera {

class ShellConfiguration {
public:
    // Read "config.json" on first use; a missing, empty or malformed file leaves the
    // defaults (a malformed one is logged).
    static ShellConfiguration* getInstance();
    // Forget the settings so the next getInstance reads the file again.
    static void destroyInstance();

    bool isLandscape() const { return _isLandscape; }

private:
    ShellConfiguration() = default;
    void load();

    bool _isLandscape = true;
};

} // namespace tessera
