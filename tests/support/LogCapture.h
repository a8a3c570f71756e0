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
    // How many captured lines contain the text.
    int count(const std::string& text) const {
        int n = 0;
        for (const std::string& line : lines()) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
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
