#pragma once
// Reads the engine's 3D model files into the records of TSBundle3DData.h: ".c3b"
// (binary, sections reached through a table of contents) and ".c3t" (the same model as
// JSON), plus ".obj" with its MTL libraries through loadObjModel. One object holds one
// loaded file; the loading operations read from it in any order until the next load or
// clear. Nothing here touches GL or a singleton other than the file utilities, so the
// asynchronous sprite loading runs it on its worker thread.
//
// Files arrive by hot update, so every count read from a file is checked against the
// bytes (or text) left before it sizes an allocation, and a read cut short fails the
// operation.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "tessera/3d/TSBundle3DData.h"
#include "tessera/3d/TSBundleReader.h"
#include "tessera/core/TSData.h"
#include "tessera/core/math/TSVec3.h"

namespace tessera {

class Bundle3D {
public:
    // One entry of a binary file's table of contents.
    struct SectionReference {
        std::string id;
        uint32_t type = 0;
        uint32_t offset = 0;  // from the start of the file
    };

    // Section types of a ".c3b" file.
    static constexpr uint32_t kSectionNodes = 2;
    static constexpr uint32_t kSectionAnimations = 3;
    static constexpr uint32_t kSectionMaterials = 16;
    static constexpr uint32_t kSectionMeshes = 34;
    static constexpr uint32_t kSectionSkin = 36;

    // A new bundle, owned by the caller: destroyBundle frees it.
    static Bundle3D* createBundle();
    // Null is ignored.
    static void destroyBundle(Bundle3D* bundle);

    // Frees the loaded file: bytes and table of contents, or text and document. Nothing
    // can be read until the next successful load.
    virtual void clear();
    // Picks the format by the lower-cased extension (".c3b" or ".c3t"). Loading the path
    // that is loaded already reads nothing.
    virtual bool load(const std::string& path);
    // Resets the record, then reads the skin (the id is not used).
    virtual bool loadSkinData(const std::string& id, RawSkinData* skindata);
    // Resets the record, then reads the animation of that id (empty: the first one).
    virtual bool loadAnimationData(const std::string& id, RawAnimationData* animationdata);
    // Empties the record, then reads every mesh.
    virtual bool loadMeshes(RawMeshDatas& meshdatas);
    // Appends to the record (callers pass an empty one); true whenever a file is loaded.
    virtual bool loadNodes(NodeDatas& nodedatas);
    // Empties the record, then reads every material.
    virtual bool loadMaterials(RawMaterialDatas& materialdatas);

    virtual ~Bundle3D();

    // One ".obj" file into the three records. The material folder defaults to the folder
    // of the file. False, with the records empty, when the OBJ or a material library
    // cannot be read.
    static bool loadObjModel(RawMeshDatas& meshdatas, RawMaterialDatas& materialdatas, NodeDatas& nodedatas,
                             const std::string& fullPath, const char* mtlBasePath = nullptr);
    // Every triangle corner of every mesh part of a model file, three per triangle.
    static std::vector<Vec3> getTrianglesList(const std::string& path);

    // The box of the positions (first three floats of each vertex) that the indices name.
    static AABB computePartAabb(const RawMeshData& mesh, int perVertexSizeInBytes,
                                const std::vector<uint16_t>& indices);

    // Name tables shared by both formats.
    static uint32_t parseGLTypeName(const std::string& name);
    static int parseAttributeName(const std::string& name);
    static TextureUsage parseTextureUsageName(const std::string& name);

    const std::string& getPath() const { return _path; }
    const std::string& getVersion() const { return _version; }
    uint32_t getReferenceCount() const { return _referenceCount; }

protected:
    Bundle3D();
    Bundle3D(const Bundle3D&) = delete;
    Bundle3D& operator=(const Bundle3D&) = delete;

    bool loadBinaryFile(const std::string& path);
    bool loadTextFile(const std::string& path);
    void setModelFolder(const std::string& path);
    // True while the loaded file can be read.
    bool isLoaded() const;

    // Binary sections.
    const SectionReference* seekToSection(uint32_t type, const std::string& id);
    bool loadMeshDatasBinary(RawMeshDatas& meshdatas);
    bool loadMeshDataBinaryOldest(RawMeshDatas& meshdatas);
    bool readMeshBinary(RawMeshData* mesh);
    bool loadMaterialsBinary(RawMaterialDatas& materialdatas);
    bool loadMaterialsBinaryOldest(RawMaterialDatas& materialdatas);
    bool loadNodesBinary(NodeDatas& nodedatas);
    NodeData* readNodeBinary(bool& skeleton, bool single, int depth);
    bool readModelBinary(ModelData* model);
    bool loadSkinDataBinary(RawSkinData* skindata);
    bool loadAnimationDataBinary(const std::string& id, RawAnimationData* animationdata);
    bool readAnimationBinary(RawAnimationData* animationdata, std::string* animationId);
    // Nodes of the oldest versions (either format), built from the skin.
    bool loadNodesFromSkin(NodeDatas& nodedatas);

    // Text layouts (TSBundle3DText.cpp).
    bool loadMeshDatasJson(RawMeshDatas& meshdatas);
    bool loadMeshDataJsonOldest(RawMeshDatas& meshdatas);
    bool loadMaterialsJson(RawMaterialDatas& materialdatas);
    bool loadNodesJson(NodeDatas& nodedatas);
    NodeData* readNodeText(const rapidjson::Value& object, bool single, int depth);
    bool loadSkinDataJson(RawSkinData* skindata);
    bool readBoneTree(RawSkinData* skindata, const rapidjson::Value& object, int depth);
    bool loadAnimationDataJson(const std::string& id, RawAnimationData* animationdata);

    // Version families.
    bool isOldestVersion() const;         // "0.1", "1.2" or "0.2": nodes come from the skin
    bool isSkinIdentityVersion() const;   // "0.1" to "0.6": skinned or single nodes keep identity

    std::string _modelFolder;
    std::string _path;
    std::string _version;
    std::unique_ptr<char[]> _jsonText;
    size_t _jsonTextSize = 0;  // bytes before parsing, which writes NULs into the text
    rapidjson::Document _jsonReader;
    std::unique_ptr<Data> _binaryData;
    BundleReader _binaryReader;
    uint32_t _referenceCount;
    std::vector<SectionReference> _references;
    bool _isBinary;
};

} // namespace tessera
