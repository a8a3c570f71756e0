#pragma once
#include <rapidjson/document.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSData.h"
#include "tessera/core/TSVector.h"
#include "tessera/scene2d/TSNode.h"

namespace flatbuffers {
class Table;
}

namespace studio {
namespace csb {
struct NodeTree;
}
namespace timeline {
class ActionTimeline;
}
} // namespace studio

namespace tessera {

class Component;
class Ref;
namespace ui {
class Widget;
}

// Turns a layout file of the scene and UI editor into a node tree: each node is built by the
// reader registered under its class name, widget callbacks are bound to the nearest handler
// node, nested layouts come with their paused timelines.
class CsbLoader {
public:
    using NodeLoadCallback = std::function<void(Ref*)>;

    // A layout nested deeper than this gives a plain node in the nested layout's place.
    static constexpr int MaxNestingDepth = 16;

    static CsbLoader* getInstance();
    // From a node callback, the loader goes when the outermost read under way ends.
    static void destroyInstance();

    static Node* createNode(const std::string& filename);
    static Node* createNode(const std::string& filename, const NodeLoadCallback& callback);
    static Node* createNodeWithVisibleSize(const std::string& filename);
    static Node* createNodeWithVisibleSize(const std::string& filename, const NodeLoadCallback& callback);
    static studio::timeline::ActionTimeline* createTimeline(const std::string& filename);

    CsbLoader();
    ~CsbLoader();
    CsbLoader(const CsbLoader&) = delete;
    CsbLoader& operator=(const CsbLoader&) = delete;

    void init();

    Node* createNodeWithFlatBuffersFile(const std::string& filename);
    Node* createNodeFromCsbFile(const std::string& filename, const NodeLoadCallback& callback);
    Node* readCsbFile(const std::string& filename, const NodeLoadCallback& callback);
    Node* createNodeFromCsbData(const Data& data, const NodeLoadCallback& callback);
    Node* createNodeFromNodeTree(const studio::csb::NodeTree* nodeTree, const NodeLoadCallback& callback);
    // From an editor XML layout (csd) converted in memory; null, with a log line, when the file
    // cannot be converted. The first node a reader builds handles the later widgets' callbacks.
    Node* createNodeWithFlatBuffersForSimulator(const std::string& filename);
    Node* createNodeFromNodeTreeForSimulator(const studio::csb::NodeTree* nodeTree);
    bool bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                      Node* handler);

    // Node JSON files: the tree of a file (its directory recorded when isRecordJsonPath), of a
    // file read with the current directory, of a text, of one element.
    Node* createNodeFromJson(const std::string& filename);
    Node* loadNodeWithFile(const std::string& filename);
    Node* loadNodeWithContent(const std::string& content);
    Node* createNodeFromJsonValue(const rapidjson::Value& element);
    Component* createComponentFromJsonValue(const rapidjson::Value& element);
    // The position, scale, colour and other keys every plain node, nested file, sprite and
    // particle system of a node JSON file shares.
    void initNodeFromJson(Node* node, const rapidjson::Value& options);
    static bool isWidgetClassName(const std::string& name);
    // True when the object factory makes a widget under the name.
    static bool isCustomWidgetClass(const std::string& name);
    // The "tesseraVersion" of the last node JSON file.
    const std::string& getEditorVersion() const { return _editorVersion; }

    // Node JSON trees deeper than this are cut there (one log line per load).
    static constexpr int MaxJsonNodeDepth = 256;

    void setRecordJsonPath(bool record) { _recordJsonPath = record; }
    bool isRecordJsonPath() const { return _recordJsonPath; }
    void setJsonPath(const std::string& jsonPath) { _jsonPath = jsonPath; }
    const std::string& getJsonPath() const { return _jsonPath; }

    Node* getCallbackRoot() const { return _callbackRoot; }
    ssize_t getCallbackHandlerCount() const { return _callbackHandlers.size(); }

    // The text after the last "." of the name, or the whole name without one.
    static std::string extensionOf(const std::string& filename);
    static std::string mapOldClassName(const std::string& name);

private:
    // Counts a read that calls node callbacks; the outermost one's end carries out a destroyInstance
    // asked meanwhile, as the last thing its function does.
    class ReadGuard {
    public:
        explicit ReadGuard(CsbLoader* loader);
        ~ReadGuard();
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

    private:
        CsbLoader* _loader;
    };

    Node* readCsbBuffer(const unsigned char* bytes, size_t size, const NodeLoadCallback& callback);
    void popCallbackHandler(Node* root);
    Node* createProjectNode(const flatbuffers::Table* options, const NodeLoadCallback& callback);
    Node* createSimpleAudioNode(const flatbuffers::Table* options);
    Node* createProjectNodeForSimulator(const flatbuffers::Table* options);
    // The node of a class read by its registered reader (the custom class name first), with its
    // callback bound to the current handler.
    Node* createNodeWithReader(const studio::csb::NodeTree* nodeTree, const flatbuffers::Table* options);
    void attachChild(Node* node, Node* child);
    // Whether a nested layout may load: not already on the nesting path, not too deep.
    bool canNest(const std::string& fileName, const std::string& fullPath) const;
    // The type names of node JSON files that the widget loader builds, in the loader table's order.
    static const std::vector<std::string>& jsonWidgetClassNames();
    Node* buildNodeFromJsonValue(const rapidjson::Value& element);
    Node* loadJsonNode(const rapidjson::Value& options);
    Node* loadJsonSubGraph(const rapidjson::Value& options);
    Node* loadJsonSprite(const rapidjson::Value& options);
    Node* loadJsonParticle(const rapidjson::Value& options);
    Node* loadJsonTiledMap(const rapidjson::Value& options);
    Node* loadJsonWidget(const rapidjson::Value& options);
    Component* loadJsonComAudio(const rapidjson::Value& element);

    using JsonNodeLoader = std::function<Node*(const rapidjson::Value&)>;
    using JsonComponentLoader = std::function<Component*(const rapidjson::Value&)>;
    std::unordered_map<std::string, JsonNodeLoader> _nodeLoaders;
    std::unordered_map<std::string, JsonComponentLoader> _componentLoaders;

    bool _recordJsonPath = true;
    std::string _jsonPath;
    std::string _editorVersion;
    Node* _callbackRoot = nullptr;
    Vector<Node*> _callbackHandlers;
    // Files on the current nesting path, to stop a layout that nests itself.
    std::vector<std::string> _loadingFiles;
    int _jsonDepth = 0;
    bool _jsonDepthLogged = false;
    int _reading = 0;
    bool _destroyAsked = false;
};

} // namespace tessera
