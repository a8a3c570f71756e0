// The older containers' file readers: they read through FileUtils, so they are part of
// the platform library rather than of the containers' own.

#include "tessera/core/deprecated/TSArray.h"
#include "tessera/core/deprecated/TSString.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

__Array* __Array::createWithContentsOfFile(const std::string& filename)
{
    FileUtils* files = FileUtils::getInstance();
    ValueVector values = files != nullptr ? files->getValueVectorFromFile(filename) : ValueVector();
    __Array* array = createWithCapacity(static_cast<ssize_t>(values.size()));
    if (array == nullptr) {
        return nullptr;
    }
    for (const Value& value : values) {
        array->addObject(__String::create(value.asString()));
    }
    return array;
}

__String* __String::createWithContentsOfFile(const std::string& filename)
{
    FileUtils* files = FileUtils::getInstance();
    return create(files != nullptr ? files->getStringFromFile(filename) : std::string());
}

} // namespace tessera
