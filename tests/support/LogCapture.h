#pragma once
// Collects the lines tessera::log writes while it lives (main thread only).

#include <string>
#include <vector>

#include "tessera/core/TSLog.h"

namespace tessera {
namespace testing {

class LogCapture {
public:
    LogCapture() {
        lines().clear();
        setLogSink([](const char* text) { lines().push_back(text); });
    }
    ~LogCapture() { setLogSink(nullptr); }

    // True when some captured line contains the text.
    bool contains(const std::string& text) const {
        for (const std::string& line : lines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    const std::vector<std::string>& all() const { return lines(); }

private:
    static std::vector<std::string>& lines() {
        static std::vector<std::string> captured;
        return captured;
    }
};

} // namespace testing
} // namespace tessera
