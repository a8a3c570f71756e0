#pragma once

#include <random>

namespace tessera {

class RandomHelper {
public:
    // The process-wide engine, seeded once from "/dev/urandom" on the first call (any
    // thread). Drawing from it is not synchronised: draw on the main thread.
    static std::mt19937& getEngine();
};

} // namespace tessera
