#include "tessera/platform/host/TSHostCapture.h"

namespace tessera {
namespace host {
namespace capture {

std::vector<std::string>& records() {
    static std::vector<std::string> lines;
    return lines;
}

void record(const std::string& line) { records().push_back(line); }

void reset() { records().clear(); }

void presentMoviePlayer(const std::string& path, bool animated) {
    record("movie " + path + (animated ? " 1" : " 0"));
}

} // namespace capture
} // namespace host
} // namespace tessera
