#include "tessera/core/TSRandom.h"

namespace tessera {

std::mt19937& RandomHelper::getEngine() {
    // Both live until exit; the language guards their first construction.
    static std::random_device seedGenerator("/dev/urandom");
    static std::mt19937 engine(seedGenerator());
    return engine;
}

} // namespace tessera
