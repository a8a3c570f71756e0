#pragma once

namespace tessera {
class Node;
}

namespace studio {

// The older UI file reader, as far as the scene components need it. Widget files are not read
// yet: every call yields no widget.
class GUIReader {
public:
    static GUIReader* getInstance();
    static void destroyInstance();
    tessera::Node* widgetFromJsonFile(const char* fileName);
    tessera::Node* widgetFromBinaryFile(const char* fileName);
};

} // namespace studio
