#include "tessera/editor-support/studio/TSGUIReader.h"

#include "tessera/core/TSLog.h"

namespace studio {

namespace {
GUIReader* guiReaderInstance = nullptr;
}

GUIReader* GUIReader::getInstance()
{
    if (guiReaderInstance == nullptr) guiReaderInstance = new GUIReader();
    return guiReaderInstance;
}

void GUIReader::destroyInstance()
{
    delete guiReaderInstance;
    guiReaderInstance = nullptr;
}

tessera::Node* GUIReader::widgetFromJsonFile(const char* fileName)
{
    tessera::log("GUIReader: widget files are not read yet: \"%s\"", fileName);
    return nullptr;
}

tessera::Node* GUIReader::widgetFromBinaryFile(const char* fileName)
{
    tessera::log("GUIReader: widget files are not read yet: \"%s\"", fileName);
    return nullptr;
}

} // namespace studio
