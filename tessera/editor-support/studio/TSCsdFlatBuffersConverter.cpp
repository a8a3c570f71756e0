#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"

#include <flatbuffers/flatbuffers.h>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/reader/TSButtonReader.h"
#include "tessera/editor-support/studio/reader/TSGameMapReader.h"
#include "tessera/editor-support/studio/reader/TSImageViewReader.h"
#include "tessera/editor-support/studio/reader/TSLayoutReader.h"
#include "tessera/editor-support/studio/reader/TSListViewReader.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/editor-support/studio/reader/TSPageViewReader.h"
#include "tessera/editor-support/studio/reader/TSParticleReader.h"
#include "tessera/editor-support/studio/reader/TSScrollViewReader.h"
#include "tessera/editor-support/studio/reader/TSSingleNodeReader.h"
#include "tessera/editor-support/studio/reader/TSSpriteReader.h"
#include "tessera/editor-support/studio/reader/TSTextReader.h"

namespace studio {

namespace {
CsdFlatBuffersConverter* csdFlatBuffersConverterInstance = nullptr;
} // namespace

CsdFlatBuffersConverter* CsdFlatBuffersConverter::getInstance()
{
    if (csdFlatBuffersConverterInstance == nullptr) csdFlatBuffersConverterInstance = new CsdFlatBuffersConverter();
    return csdFlatBuffersConverterInstance;
}

CsdFlatBuffersConverter::CsdFlatBuffersConverter()
{
    // The readers a conversion reaches by name; those of types not built yet stay unregistered.
    const std::pair<const char*, tessera::ObjectFactory::Instance> readers[] = {
        {"NodeReader", &NodeReader::createInstance},
        {"SingleNodeReader", &SingleNodeReader::createInstance},
        {"SpriteReader", &SpriteReader::createInstance},
        {"ParticleReader", &ParticleReader::createInstance},
        {"GameMapReader", &GameMapReader::createInstance},
        {"ButtonReader", &ButtonReader::createInstance},
        {"CheckBoxReader", nullptr},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"TextBMFontReader", nullptr},
        {"TextReader", &TextReader::createInstance},
        {"TextFieldReader", nullptr},
        {"TextAtlasReader", nullptr},
        {"LoadingBarReader", nullptr},
        {"SliderReader", nullptr},
        {"LayoutReader", &LayoutReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
    };
    for (const auto& reader : readers)
        if (reader.second != nullptr) tessera::ObjectFactory::TypeEntry entry(reader.first, reader.second);
}

int CsdFlatBuffersConverter::getResourceType(const std::string& key) const
{
    if (key == "Normal" || key == "Default") return 0;
    if (key == "MarkedSubImage") return simulatorMode ? 0 : 1;
    return 1;
}

void CsdFlatBuffersConverter::recordTexture(flatbuffers::FlatBufferBuilder* builder, const std::string& plist)
{
    if (builder != nullptr) textureList.push_back(builder->CreateString(plist));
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
