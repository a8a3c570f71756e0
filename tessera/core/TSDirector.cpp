#include "tessera/core/TSDirector.h"

namespace tessera {

Director* Director::getInstance() {
    static Director* s_sharedDirector = new Director();
    return s_sharedDirector;
}

} // namespace tessera
