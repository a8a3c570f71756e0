#pragma once
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace studio {

// Converts editor XML layouts (csd) into csb buffers. The readers' XML steps use its shared
// state (the simulator flag and the sheet list); whole documents are not converted yet, so every
// conversion gives no builder.
class CsdFlatBuffersConverter {
public:
    static CsdFlatBuffersConverter* getInstance();
    static void destroyInstance();

    CsdFlatBuffersConverter();

    void setIsSimulator(bool isSimulator) { simulatorMode = isSimulator; }
    bool isSimulator() const { return simulatorMode; }

    // A resource element's "Type" text as a resource type: 0 a file, 1 a frame of a sheet.
    int getResourceType(const std::string& key) const;
    // Records the sheet of a frame resource, in the builder of the conversion in progress.
    void recordTexture(flatbuffers::FlatBufferBuilder* builder, const std::string& plist);

    // Set by the callers of a conversion before they convert; every resource-type rule reads it.
    bool simulatorMode = false;
    // Sheets the layout refers to, in the order met, duplicates kept; emptied after each document.
    std::vector<flatbuffers::Offset<flatbuffers::String>> textureList;
    // The converted buffer, owned by the converter until deleteFlatBufferBuilder; null on failure.
    flatbuffers::FlatBufferBuilder* createFlatBuffersWithCsdFileForSimulator(const std::string& xmlFileName);
    void deleteFlatBufferBuilder();

private:
    flatbuffers::FlatBufferBuilder* _builder = nullptr;
};

} // namespace studio
