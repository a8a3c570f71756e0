#pragma once
// The scene-graph node that shows a 3D model: meshes over shared vertex data, built-in
// materials chosen from the vertex layout and the scene's lights, a skeleton with mesh
// skins, child sprites for separate model parts and sprites hung on bones. Culled
// against the visiting camera's frustum when it has no children.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "tessera/3d/TSBundle3DData.h"
#include "tessera/3d/TSMesh.h"
#include "tessera/3d/TSMeshVertexIndexData.h"
#include "tessera/3d/TSSkeleton3D.h"
#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSAABB.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class AttachNode;
class Material;
class Texture2D;

class Sprite3D : public Node, public BlendProtocol {
public:
    static Sprite3D* create();
    // Null when the model cannot be loaded.
    static Sprite3D* create(const std::string& modelPath);
    static Sprite3D* create(const std::string& modelPath, const std::string& texturePath);

    // Reads the model on the I/O worker and builds the sprite on the main thread, then
    // calls back with it (autoreleased; without meshes when the file could not be read).
    // A cached model calls back before returning. The callback is always called once.
    static void createAsync(const std::string& modelPath, const std::function<void(Sprite3D*, void*)>& callback,
                            void* callbackparam);
    static void createAsync(const std::string& modelPath, const std::string& texturePath,
                            const std::function<void(Sprite3D*, void*)>& callback, void* callbackparam);

    // The three record sets of a model file, chosen by the lower-cased extension.
    static bool loadFromFile(const std::string& path, NodeDatas* nodedatas, RawMeshDatas* meshdatas,
                             RawMaterialDatas* materialdatas);

    virtual bool initWithFile(const std::string& path);
    // Builds the sprite from records; true.
    bool initFrom(const NodeDatas& nodedatas, const RawMeshDatas& meshdatas, const RawMaterialDatas& materialdatas);

    void setTexture(const std::string& texFile);
    void setTexture(Texture2D* texture);

    // Null when the index is not below the mesh count.
    Mesh* getMeshByIndex(int index) const {
        return index >= 0 && index < _meshes.size() ? _meshes.at(index) : nullptr;
    }
    Mesh* getMeshByName(const std::string& name) const;
    Mesh* getMesh() const { return _meshes.empty() ? nullptr : _meshes.at(0); }
    ssize_t getMeshCount() const { return _meshes.size(); }
    const Vector<Mesh*>& getMeshes() const { return _meshes; }
    Skeleton3D* getSkeleton() const { return _skeleton; }

    // The node following the bone of that name, made on first request; null without
    // such a bone.
    AttachNode* getAttachNode(const std::string& boneName);
    void removeAttachNode(const std::string& boneName);
    void removeAllAttachNode();

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blend; }

    // World-space box of the visible meshes, rebuilt when the world transform or a
    // mesh's visibility changed.
    const AABB& getAABB() const;
    Rect getBoundingBox() const override;
    Action* runAction(Action* action) override;

    void setCullFace(GLenum cullFace);
    void setCullFaceEnabled(bool enable);
    void setLightMask(unsigned int mask) { _lightMask = mask; }
    unsigned int getLightMask() const { return _lightMask; }
    void setForceDepthWrite(bool value) { _forceDepthWrite = value; }
    bool isForceDepthWrite() const { return _forceDepthWrite; }
    void setForce2DQueue(bool force2D);

    // Every mesh gets the material (index -1: the first the material itself, the others
    // clones); afterwards the built-in materials no longer follow the scene's lights.
    void setMaterial(Material* material);
    void setMaterial(Material* material, int meshIndex);
    // Null when the sprite has no mesh at that index.
    Material* getMaterial(int meshIndex) const;

    void setGLProgramState(GLProgramState* glProgramState) override;
    void setGLProgram(GLProgram* glprogram) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    bool init() override;

    // Chooses built-in materials from each vertex layout; lit ones when useLight.
    void genMaterial(bool useLight = false);
    void onAABBDirty() { _aabbDirty = true; }

protected:
    friend class Sprite3DAsyncRequest;

    // What the asynchronous creation carries between the worker and the main thread.
    struct AsyncLoadParam {
        std::function<void(Sprite3D*, void*)> afterLoadCallback;
        void* callbackParam = nullptr;
        bool result = false;
        std::string modelPath;
        std::string texPath;
        std::unique_ptr<RawMeshDatas> meshdatas;
        std::unique_ptr<RawMaterialDatas> materialdatas;
        std::unique_ptr<NodeDatas> nodeDatas;
    };

    Sprite3D();
    ~Sprite3D() override;
    // Each mesh with its material, program state, skin and buffers.
    void appendDrawResources(std::vector<Ref*>& resources) const override;

    bool loadFromCache(const std::string& path);
    void afterAsyncLoad(void* param);
    // Meshes, vertex data, skeleton and attach nodes dropped.
    void clearModel();
    void addToCache(const std::string& path, NodeDatas* nodedatas, RawMaterialDatas* materialdatas);

    MeshIndexData* getMeshIndexData(const std::string& indexId) const;
    void addMesh(Mesh* mesh);
    void createNode(NodeData* nodedata, Node* root, const RawMaterialDatas& materialdatas, bool singleSprite);
    void createAttachSprite3DNode(NodeData* nodedata, const RawMaterialDatas& materialdatas);
    Sprite3D* createSprite3DNode(NodeData* nodedata, ModelData* modeldata, const RawMaterialDatas& materialdatas);
    // The mesh of one model part, null when the part cannot be shown (logged).
    Mesh* createPartMesh(const NodeData& nodedata, const ModelData& modeldata, Skeleton3D* skeleton);
    void applyPartTextures(Mesh* mesh, const ModelData& modeldata, const RawMaterialDatas& materialdatas);
    void applyNodeTransform(const Mat4& transform);

    Skeleton3D* _skeleton;                       // retained
    Vector<MeshVertexData*> _meshVertexDatas;
    std::unordered_map<std::string, AttachNode*> _attachments;  // also children
    BlendFunc _blend;
    Vector<Mesh*> _meshes;
    mutable AABB _aabb;
    mutable Mat4 _nodeToWorldTransform;
    mutable bool _aabbDirty;
    unsigned int _lightMask;
    bool _shaderUsingLight;
    bool _forceDepthWrite;
    bool _usingAutogeneratedGLProgram;
    AsyncLoadParam _asyncLoadParam;
};

} // namespace tessera
