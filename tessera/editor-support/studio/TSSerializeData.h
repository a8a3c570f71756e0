#pragma once
#include <rapidjson/document.h>
#include <string>

namespace studio {

class BinLoader;
struct stExpBinNode;

// What a scene component reads itself from: its JSON object, or its members in the container.
struct SerializeData {
    const rapidjson::Value* json = nullptr;
    stExpBinNode* members = nullptr;
    BinLoader* loader = nullptr;
    // Member count of the component's object: positional reads never go past it.
    int memberCount = 0;
};

// The fields a scene component reads, from either form.
struct SceneComponentFields {
    bool hasData = false;
    const char* className = nullptr;
    std::string componentName;
    bool hasFileData = false;
    bool hasFile = false;
    std::string file;
    bool hasPlist = false;
    std::string plist;
    int resourceType = -1;
    int loop = 0;
    std::string action;
    bool binary = false;
};

// `fileDataMember` is the file data's position in the container (4 for render and audio, 3 for
// attributes). Files outside the data folders (absolute, "..") are refused with a log line.
SceneComponentFields readSceneComponentFields(const SerializeData* data, int fileDataMember);

} // namespace studio
