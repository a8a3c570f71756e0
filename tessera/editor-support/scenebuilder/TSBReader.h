#pragma once
// Reads a legacy scene file (".tsbi"): a byte-coded string table, timelines and a tree of node
// records, built into a live node graph through the node loaders. Every read goes through a cursor
// bounded by the data: a damaged file ends the load with null and one log line.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tessera/core/TSData.h"
#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/TSVector.h"
#include "tessera/editor-support/scenebuilder/TSBAnimationManager.h"
#include "tessera/editor-support/scenebuilder/TSBHooks.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class SpriteFrame;

namespace scenebuilder {

class NodeLoaderLibrary;

// Stands for an embedded file while its record is read.
class TSBFile : public Node {
public:
    static TSBFile* create();
    ~TSBFile() override;

    Node* getFileNode() const { return _fileNode; }
    void setFileNode(Node* node);

private:
    Node* _fileNode = nullptr;  // retained
};

class TSBReader : public Ref {
public:
    // Deeper node nesting (counted across embedded files) ends the load.
    static constexpr int kMaxNestingDepth = 256;
    static constexpr int kFileVersion = 5;

    // A null library means the shared one.
    TSBReader(NodeLoaderLibrary* library, TSBMemberVariableAssigner* memberVariableAssigner = nullptr,
              TSBSelectorResolver* selectorResolver = nullptr, NodeLoaderListener* nodeLoaderListener = nullptr);
    // The reader of an embedded file.
    explicit TSBReader(TSBReader* parentReader);
    TSBReader();
    ~TSBReader() override;

    Node* loadNodeGraphFromFile(const char* fileName);
    Node* loadNodeGraphFromFile(const char* fileName, Ref* owner);
    Node* loadNodeGraphFromFile(const char* fileName, Ref* owner, const Size& parentSize);
    Node* loadNodeGraphFromData(std::shared_ptr<Data> data, Ref* owner, const Size& parentSize);

    const std::string& getTSBRootPath() const { return _tsbRootPath; }
    void setTSBRootPath(const char* path) { _tsbRootPath = path != nullptr ? path : ""; }
    TSBAnimationManager* getAnimationManager() const { return _animationManager; }
    void setAnimationManager(TSBAnimationManager* manager);
    Ref* getOwner() const { return _owner; }
    std::shared_ptr<Map<Node*, TSBAnimationManager*>> getAnimationManagers() const { return _animationManagers; }
    void setAnimationManagers(std::shared_ptr<Map<Node*, TSBAnimationManager*>> map) { _animationManagers = map; }
    std::set<std::string>* getAnimatedProperties() { return _animatedProperties.get(); }
    std::set<std::string>& getLoadedSpriteSheets() { return _loadedSpriteSheets; }
    TSBSelectorResolver* getSelectorResolver() const { return _selectorResolver; }
    TSBMemberVariableAssigner* getMemberVariableAssigner() const { return _memberVariableAssigner; }
    NodeLoaderLibrary* getNodeLoaderLibrary() const { return _nodeLoaderLibrary; }
    bool isScriptControlled() const { return _scriptControlled; }

    void addOwnerOutletName(const std::string& name) { _ownerOutletNames.push_back(name); }
    void addOwnerOutletNode(Node* node);
    ValueVector getOwnerOutletNames() const;
    Vector<Node*>& getOwnerOutletNodes() { return _ownerOutletNodes; }
    void addOwnerCallbackName(const std::string& name) { _ownerCallbackNames.push_back(name); }
    void addOwnerCallbackNode(Node* node);
    void addOwnerCallbackControlEvents(int mask) { _ownerCallbackControlEvents.push_back(Value(mask)); }
    ValueVector getOwnerCallbackNames() const;
    Vector<Node*>& getOwnerCallbackNodes() { return _ownerCallbackNodes; }
    ValueVector& getOwnerCallbackControlEvents() { return _ownerCallbackControlEvents; }
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(Node* node);
    void addDocumentCallbackControlEvents(int mask);
    Vector<Node*>& getNodesWithAnimationManagers() { return _nodesWithAnimationManagers; }
    Vector<TSBAnimationManager*>& getAnimationManagersForNodes() { return _animationManagersForNodes; }

    // Points the cursor at the start of `data` (the loads do this themselves).
    void setData(std::shared_ptr<Data> data);
    // Decoding primitives; after a failure they read nothing and return zero values.
    int readCodedInt(bool isSigned);
    float readCodedFloat();
    bool readBit();
    unsigned char readRawByte();
    bool readBoolByte();
    std::string readUTF8();
    std::string readStringRef();
    // A count of records that each take at least one byte: more than the bytes left is damage.
    int readCount();

    // Ends the load: logs `message` with the file and the read position (only the first failure).
    void fail(const std::string& message);
    bool hasFailed() const { return _failed; }
    int getCurrentByte() const { return _currentByte; }
    // Names read from a file may not leave the resource tree: absolute names and ".."
    // components are refused (logged, treated as missing).
    bool acceptResourceName(const std::string& name) const;
    // The embedded-file step of the property reader: a reader of this one loads `name`.
    Node* loadSubFile(const std::string& name, Node* parent);
    // A frame by sheet and file name (the sheet added to the frame cache once per load), or
    // the whole image when there is no sheet; null when missing.
    SpriteFrame* spriteFrameFor(const std::string& sheet, const std::string& file);

    static std::string fileNamePart(const std::string& path);
    static std::string stripExtension(const std::string& path);
    static bool hasSuffix(const std::string& text, const std::string& suffix);

private:
    void createAnimationManager();
    bool readFileHeader();
    bool readStringTable();
    bool readSequenceList();
    bool readCallbackKeyframesForSeq(TSBSequence* sequence);
    bool readSoundKeyframesForSeq(TSBSequence* sequence);
    TSBKeyframe* readKeyframeRecord(int propertyType);
    Node* readNodeRecord(Node* parent, int depth);
    Node* readDocument(bool cleanUp, std::shared_ptr<Map<Node*, TSBAnimationManager*>> sharedMap);

    std::shared_ptr<Data> _data;
    const unsigned char* _bytes = nullptr;
    int _size = 0;
    int _currentByte = 0;
    int _currentBit = 0;
    std::vector<std::string> _stringTable;
    std::set<std::string> _loadedSpriteSheets;
    Ref* _owner = nullptr;                               // retained
    TSBAnimationManager* _animationManager = nullptr;    // retained
    std::shared_ptr<Map<Node*, TSBAnimationManager*>> _animationManagers;
    std::unique_ptr<std::set<std::string>> _animatedProperties;
    NodeLoaderLibrary* _nodeLoaderLibrary = nullptr;     // retained
    NodeLoaderListener* _nodeLoaderListener = nullptr;
    TSBMemberVariableAssigner* _memberVariableAssigner = nullptr;
    TSBSelectorResolver* _selectorResolver = nullptr;
    std::vector<std::string> _ownerOutletNames;
    Vector<Node*> _ownerOutletNodes;
    Vector<Node*> _nodesWithAnimationManagers;
    Vector<TSBAnimationManager*> _animationManagersForNodes;
    std::vector<std::string> _ownerCallbackNames;
    Vector<Node*> _ownerCallbackNodes;
    ValueVector _ownerCallbackControlEvents;
    std::string _tsbRootPath;
    bool _scriptControlled = false;

    std::string _fileName = "(data)";  // for messages
    bool _failed = false;
    bool _nestingExceeded = false;
    int _nestingBase = 0;
    int _currentDepth = 0;             // depth of the record being read              // depth of this document's root among embedding files
};

} // namespace scenebuilder
} // namespace tessera
