/*
 * Turns one scene component's description into a flat set of fields, whether it is a JSON object
 * or a positional member array in the binary container, so that its user need not care about the
 * form. JSON wins when both are given, and the container form needs its members and a loader.
 * Whichever branch ran, both file paths go through the same data-folder check last, and a refused
 * path then reads as if none had been recorded.
 */
#include "tessera/editor-support/studio/TSSerializeData.h"

#include <cstdlib>

#include "tessera/core/TSLog.h"
#include "tessera/editor-support/armature/TSDataReaderHelper.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"

namespace studio {

namespace {
bool serializeDataSafePath(SceneComponentFields& fields, std::string& path, bool& present)
{
    // An empty path passes with its flag untouched, so a file that is present but unnamed is still
    // reported as present.
    if (!present || path.empty() || DataReaderHelper::isSafeDataPath(path)) return true;
    tessera::log("SceneReader: file \"%s\" of component \"%s\" refused: not below the data folder", path.c_str(),
                 fields.className != nullptr ? fields.className : "");
    path.clear();
    present = false;
    return false;
}
} // namespace

SceneComponentFields readSceneComponentFields(const SerializeData* data, int fileDataMember)
{
    SceneComponentFields fields;
    if (data == nullptr) return fields;
    if (data->json != nullptr) {
        const rapidjson::Value& json = *data->json;
        JsonDictionaryHelper* helper = JsonDictionaryHelper::getInstance();
        fields.hasData = true;
        // className stays a bare pointer while the other texts are copied into strings, so it must
        // not be used after the text it points to is gone.
        fields.className = helper->getStringValue(json, "classname");
        if (const char* name = helper->getStringValue(json, "name")) fields.componentName = name;
        const rapidjson::Value& fileData = helper->getSubDictionary(json, "fileData");
        if (helper->checkObjectExist(fileData)) {
            fields.hasFileData = true;
            if (const char* path = helper->getStringValue(fileData, "path")) {
                fields.hasFile = true;
                fields.file = path;
            }
            if (const char* plist = helper->getStringValue(fileData, "plistFile")) {
                fields.hasPlist = true;
                fields.plist = plist;
            }
            fields.resourceType = helper->getIntValue(fileData, "resourceType", -1);
        }
        fields.loop = helper->getIntValue(json, "loop");
        if (const char* action = helper->getStringValue(json, "selectedactionname")) fields.action = action;
    } else if (data->members != nullptr && data->loader != nullptr) {
        BinLoader* loader = data->loader;
        const stExpBinNode* members = data->members;
        const int count = data->memberCount;
        fields.hasData = true;
        fields.binary = true;
        // Every read by position is guarded by the count. With five members and file data at 4,
        // the class name, name and files are read, while loop (5) and action (6) keep their
        // defaults.
        if (count > 1) fields.className = members[1].getValue(loader);
        if (count > 2) fields.componentName = members[2].getValue(loader);
        if (count > fileDataMember) {
            const stExpBinNode& fileData = members[fileDataMember];
            const int fileCount = fileData.getChildNum();
            const stExpBinNode* fileMembers = fileData.getChildArray(loader);
            fields.hasFileData = true;
            if (fileCount > 0) {
                fields.hasFile = true;
                fields.file = fileMembers[0].getValue(loader);
            }
            if (fileCount > 1) {
                fields.hasPlist = true;
                fields.plist = fileMembers[1].getValue(loader);
            }
            // atoi gives 0 for text that is not a number, so -1 remains the mark of a type that
            // was not stored.
            if (fileCount > 2) fields.resourceType = std::atoi(fileMembers[2].getValue(loader));
        }
        if (count > 5) fields.loop = std::atoi(members[5].getValue(loader));
        if (count > 6) fields.action = members[6].getValue(loader);
    }
    serializeDataSafePath(fields, fields.file, fields.hasFile);
    serializeDataSafePath(fields, fields.plist, fields.hasPlist);
    return fields;
}

} // namespace studio
