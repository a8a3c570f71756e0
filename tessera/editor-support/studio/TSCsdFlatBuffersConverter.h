#pragma once
#include <string>

namespace flatbuffers {
class FlatBufferBuilder;
}

namespace studio {

// Converts editor XML layouts (csd) into csb buffers. Only the entry points the timeline cache
// calls exist so far: no conversion is available yet, so every conversion gives no builder.
class CsdFlatBuffersConverter {
public:
    static CsdFlatBuffersConverter* getInstance();
    static void destroyInstance();

    void setIsSimulator(bool isSimulator) { _isSimulator = isSimulator; }
    bool isSimulator() const { return _isSimulator; }
    // The converted buffer, owned by the converter until deleteFlatBufferBuilder; null on failure.
    flatbuffers::FlatBufferBuilder* createFlatBuffersWithCsdFileForSimulator(const std::string& xmlFileName);
    void deleteFlatBufferBuilder();

private:
    bool _isSimulator = false;
    flatbuffers::FlatBufferBuilder* _builder = nullptr;
};

} // namespace studio
