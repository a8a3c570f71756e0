#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"

#include <flatbuffers/flatbuffers.h>

#include "tessera/core/TSLog.h"

namespace studio {

namespace {
CsdFlatBuffersConverter* csdFlatBuffersConverterInstance = nullptr;
} // namespace

CsdFlatBuffersConverter* CsdFlatBuffersConverter::getInstance()
{
    if (csdFlatBuffersConverterInstance == nullptr) csdFlatBuffersConverterInstance = new CsdFlatBuffersConverter();
    return csdFlatBuffersConverterInstance;
}

void CsdFlatBuffersConverter::destroyInstance()
{
    if (csdFlatBuffersConverterInstance != nullptr) csdFlatBuffersConverterInstance->deleteFlatBufferBuilder();
    delete csdFlatBuffersConverterInstance;
    csdFlatBuffersConverterInstance = nullptr;
}

flatbuffers::FlatBufferBuilder* CsdFlatBuffersConverter::createFlatBuffersWithCsdFileForSimulator(
    const std::string& xmlFileName)
{
    tessera::log("CsdFlatBuffersConverter: cannot convert \"%s\": layout conversion is not available",
                 xmlFileName.c_str());
    return nullptr;
}

void CsdFlatBuffersConverter::deleteFlatBufferBuilder()
{
    delete _builder;
    _builder = nullptr;
}

} // namespace studio
