#pragma once
#include <functional>
#include <rapidjson/document.h>
#include <string>

namespace tessera {
class Node;
class Ref;
class Component;
} // namespace tessera

namespace studio {

class BinLoader;
struct stExpBinNode;

// Builds a node tree from a scene-editor file (JSON or the binary container): one node per game
// object, with the components its file names.
class SceneReader {
public:
    enum class AttachComponentType { EMPTY_NODE = 0, RENDER_NODE = 1 };

    static SceneReader* getInstance();
    // From a component callback, the reader goes when the read under way ends.
    static void destroyInstance();
    static const char* sceneReaderVersion() { return "1.0.0.0"; }

    tessera::Node* createNodeWithSceneFile(const std::string& fileName,
                                           AttachComponentType attachType = AttachComponentType::EMPTY_NODE);
    void setTarget(const std::function<void(tessera::Ref*, void*)>& selector) { _componentCallback = selector; }
    tessera::Node* getNodeByTag(int tag);
    AttachComponentType getAttachComponentType() const { return _attachType; }

private:
    SceneReader();
    ~SceneReader();
    // The scene's root stays alive until the next read or destroyInstance, so that getNodeByTag
    // never reads a dead tree.
    void setRoot(tessera::Node* root);
    tessera::Node* readSceneFile(const std::string& fileName, AttachComponentType attachType);
    void callComponentCallback(tessera::Component* component, void* data);
    // `depth` counts game objects from the root (1); past the limit the read stops (_tooDeep).
    tessera::Node* createGameObjectJson(const rapidjson::Value& object, tessera::Node* parent,
                                        AttachComponentType attachType, int depth);
    tessera::Node* createGameObjectBinary(BinLoader* loader, stExpBinNode* object, tessera::Node* parent,
                                          AttachComponentType attachType, int depth);
    tessera::Node* refuseTooDeep(const std::string& fileName);
    tessera::Node* createBinaryRoot(BinLoader* loader, stExpBinNode* root, AttachComponentType attachType);
    tessera::Component* createComponent(const std::string& className);
    tessera::Node* nodeByTag(tessera::Node* parent, int tag);

    std::function<void(tessera::Ref*, void*)> _componentCallback;
    tessera::Node* _root = nullptr;
    AttachComponentType _attachType = AttachComponentType::EMPTY_NODE;
    bool _tooDeep = false;
    int _reading = 0;            // reads under way (a callback may start one)
    bool _destroyAsked = false;  // destroyInstance asked during a read: done at its end
};

} // namespace studio
