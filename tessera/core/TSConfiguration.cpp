/*
 * Creates the shared configuration on first request and releases it on destroyInstance, after
 * which another request builds a fresh one.
 */
#include "tessera/core/TSConfiguration.h"

namespace tessera {

static Configuration* s_sharedConfiguration = nullptr;

Configuration* Configuration::getInstance() {
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new Configuration();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance() {
    TS_SAFE_RELEASE_NULL(s_sharedConfiguration);
}

} // namespace tessera
