#pragma once
#include <string>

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

    // Directory of the UI file being loaded, ending in "/" (empty for none): widget readers put
    // it in front of local resource names.
    void setFilePath(const std::string& filePath) { _filePath = filePath; }
    const std::string& getFilePath() const { return _filePath; }

private:
    std::string _filePath;
};

} // namespace studio
