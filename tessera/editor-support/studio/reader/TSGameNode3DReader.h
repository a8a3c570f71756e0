#pragma once
#include <array>
#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/editor-support/studio/reader/TSNodeReaderProtocol.h"

namespace tessera {
class CameraBackgroundSkyBoxBrush;
}

namespace studio {

namespace csb {
struct ResourceData;
}

// The root of a 3D scene layout: its name, custom data and the scene's skybox, which the
// cameras read after it share (getSceneBrushInstance).
class GameNode3DReader : public tessera::Ref, public NodeReaderProtocol {
public:
    static GameNode3DReader* getInstance();
    static tessera::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(tessera::Node* node, const flatbuffers::Table* gameNode3DOptions) override;
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* gameNode3DOptions) override;

    // The brush of the last scene-root read with a complete skybox, or null. The reader holds a
    // reference until the next scene-root read or releaseSceneBrush, so a camera read later
    // never gets a freed brush.
    static tessera::CameraBackgroundSkyBoxBrush* getSceneBrushInstance();
    // Drops the reader's reference; the layout loader calls it when its instance goes.
    static void releaseSceneBrush();

    // The six sky images of a camera or scene-root element, left, right, up, down, forward,
    // back; a frame's sheet joins the converter's list.
    using SkyBoxImages = std::array<flatbuffers::Offset<csb::ResourceData>, 6>;
    static SkyBoxImages createSkyBoxImages(const tinyxml2::XMLElement* objectData,
                                           flatbuffers::FlatBufferBuilder* builder);
    // Whether the six images' files all exist (tested in order, stopping at the first missing
    // one); `paths` receives their paths.
    static bool skyBoxFilesExist(const std::array<const csb::ResourceData*, 6>& images,
                                 std::array<std::string, 6>& paths);
};

} // namespace studio
