// libFuzzer entry: property-list bytes (XML or binary) into Values.
#include <cstddef>
#include <cstdint>

#include "tessera/platform/host/TSHostPlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tessera::Value root;
    if (tessera::host::readPropertyList(data, size, root))
        (void)tessera::host::writePropertyListXML(root);
    return 0;
}
