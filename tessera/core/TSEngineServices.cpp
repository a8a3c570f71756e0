#include "tessera/core/TSEngineServices.h"

#include <cstdio>
#include <cstdlib>

namespace tessera {

EngineServices* EngineServices::s_instance = nullptr;

EngineServices* EngineServices::missing() {
    // Written straight to stderr: the log itself may be what asked.
    std::fputs("tessera: the frame loop's services are missing: link the director library "
               "(tessera_director, CMake target Tessera::director) into this program; nodes and scenes "
               "need it, and so do parts of views, textures, the renderer and materials\n",
               stderr);
    std::fflush(stderr);
    std::abort();
}

} // namespace tessera
