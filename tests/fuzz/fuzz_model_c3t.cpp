// libFuzzer entry: ".c3t" text through every loading operation of the text reader.
#include "Fuzz3DModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tessera::fuzz::readWholeModel(tessera::fuzz::writeModelInput("input.c3t", data, size));
    return 0;
}
