// libFuzzer entry: ".c3b" bytes through every loading operation of the binary reader.
#include "Fuzz3DModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tessera::fuzz::readWholeModel(tessera::fuzz::writeModelInput("input.c3b", data, size));
    return 0;
}
