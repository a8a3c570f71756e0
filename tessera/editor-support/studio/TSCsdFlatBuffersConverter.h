#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

// Converts editor XML layouts (csd) into csb buffers in memory, so that the loaders can build a
// layout and its timeline straight from the editor's file. Node properties are not known here:
// each node's element goes to the reader registered for its class.
class CsdFlatBuffersConverter {
public:
    static CsdFlatBuffersConverter* getInstance();
    static void destroyInstance();

    CsdFlatBuffersConverter();
    ~CsdFlatBuffersConverter();
    CsdFlatBuffersConverter(const CsdFlatBuffersConverter&) = delete;
    CsdFlatBuffersConverter& operator=(const CsdFlatBuffersConverter&) = delete;

    void setIsSimulator(bool isSimulator) { simulatorMode = isSimulator; }
    bool isSimulator() const { return simulatorMode; }

    // A resource element's "Type" text as a resource type: 0 a file, 1 a frame of a sheet.
    int getResourceType(const std::string& key) const;
    // Records the sheet of a frame resource, in the builder of the conversion in progress.
    void recordTexture(flatbuffers::FlatBufferBuilder* builder, const std::string& plist);

    // Converts the file into a finished csb document (GetBufferPointer/GetSize of the result).
    // Null, with a log line, for a missing or malformed file or one without the layout content;
    // then no builder is held for it. The converter owns the builder until deleteFlatBufferBuilder.
    flatbuffers::FlatBufferBuilder* createFlatBuffersWithCsdFileForSimulator(const std::string& xmlFileName);
    // The same for csd text already in memory; name only labels the log lines.
    flatbuffers::FlatBufferBuilder* createFlatBuffersWithCsdText(const char* text, size_t size,
                                                                 const std::string& name);
    // Frees the builder of the latest conversion still held. A conversion started while an earlier
    // buffer is being read (a nested layout) holds its own builder, so the earlier one stays valid
    // until its own delete.
    void deleteFlatBufferBuilder();
    size_t getHeldBuilderCount() const { return _builders.size(); }

    // Set by the callers of a conversion before they convert; every resource-type rule reads it.
    bool simulatorMode = false;
    // Sheets the layout refers to, in the order met, duplicates kept; emptied after each document.
    std::vector<flatbuffers::Offset<flatbuffers::String>> textureList;
    // Written as the document's "texturePngs"; nothing fills it.
    std::vector<flatbuffers::Offset<flatbuffers::String>> texturePngList;
    // The editor version of the last converted file; a file without one keeps the previous value.
    std::string csdVersion;

private:
    flatbuffers::FlatBufferBuilder* convertDocument(const char* text, size_t size, const std::string& name);
    void convertContent(const tinyxml2::XMLElement* content, flatbuffers::FlatBufferBuilder* builder);

    // The builders of conversions whose buffers are still being read, latest last.
    std::vector<std::unique_ptr<flatbuffers::FlatBufferBuilder>> _builders;
};

} // namespace studio
