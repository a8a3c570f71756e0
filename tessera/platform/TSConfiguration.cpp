/*
 * Keeps one shared object, made on first use, whose build facts are stored by name in _valueDict
 * for getValue and getInfo to read. Once destroyInstance has dropped it, the next getInstance
 * builds a new one that holds only what init stores.
 */
#include "tessera/platform/TSConfiguration.h"

#include <cstring>

#include "tessera/core/TSVersion.h"
#include "tessera/events/TSEventCustom.h"

namespace tessera {

namespace {

Configuration* s_sharedConfiguration = nullptr;

} // namespace

Configuration* Configuration::getInstance() {
    if (s_sharedConfiguration == nullptr) {
        s_sharedConfiguration = new Configuration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

bool Configuration::sharedSupportsShareableVAO() {
    // Reads the pointer directly instead of calling getInstance, so that asking never creates the
    // object.
    return s_sharedConfiguration != nullptr && s_sharedConfiguration->supportsShareableVAO();
}

void Configuration::destroyInstance() {
    TS_SAFE_RELEASE_NULL(s_sharedConfiguration);
}

Configuration::Configuration() : _loadedEvent(new EventCustom("config_file_loaded")) {}

Configuration::~Configuration() {
    delete _loadedEvent;
}

bool Configuration::init() {
    _valueDict["tessera.version"] = Value(tesseraVersion());
    _valueDict["tessera.compiled_with_profiler"] = Value(false);
    _valueDict["tessera.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["tessera.build_type"] = Value("RELEASE");
    return true;
}

bool Configuration::checkForGLExtension(const std::string& searchName) const {
    return _hasGLExtensions && std::strstr(_glExtensions.c_str(), searchName.c_str()) != nullptr;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto it = _valueDict.find(key);
    // The result refers to the map's entry or to the caller's own default, so a temporary passed
    // as the default must not be read after the full expression ends.
    return it != _valueDict.end() ? it->second : defaultValue;
}

std::string Configuration::getInfo() const {
    return Value(_valueDict).getDescription();
}

} // namespace tessera
