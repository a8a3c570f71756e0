#include "tessera/core/TSEngineServices.h"

namespace tessera {

EngineServices* EngineServices::s_instance = nullptr;

} // namespace tessera
