#pragma once
// Turns the parse tree of a script into the abstract tree the translators read
// (objects, properties, atoms) and keeps one tree per file for the rest of the process.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessera/particle3d/TSPUScriptParser.h"

namespace tessera {

enum AbstractNodeType : int32_t {
    ANT_UNKNOWN = 0,
    ANT_ATOM = 1,
    ANT_OBJECT = 2,
    ANT_PROPERTY = 3,
};

class PUAbstractNode;
using PUAbstractNodeList = std::vector<PUAbstractNode*>;

class PUAbstractNode {
public:
    explicit PUAbstractNode(PUAbstractNode* ptr) : parent(ptr) {}
    virtual ~PUAbstractNode() = default;
    // A deep copy owned by the caller.
    virtual PUAbstractNode* clone() const = 0;
    // The class word of an object, the name of a property, the text of an atom.
    virtual std::string getValue() const = 0;

    std::string file;
    uint32_t line = 0;
    AbstractNodeType type = ANT_UNKNOWN;
    PUAbstractNode* parent;  // not owned; null at the top
    // The engine object a translator built from this node; not owned.
    void* context = nullptr;
};

class PUObjectAbstractNode : public PUAbstractNode {
public:
    explicit PUObjectAbstractNode(PUAbstractNode* ptr);
    ~PUObjectAbstractNode() override;
    PUAbstractNode* clone() const override;
    std::string getValue() const override { return cls; }

    std::map<std::string, std::string> variables;
    std::string name;  // the word after the class word, empty when none
    std::string cls;   // the class word ("system", "technique", "emitter" ...)
    std::vector<std::string> bases;
    uint32_t id = 0;
    bool abstract = false;  // translators skip such objects
    PUAbstractNodeList children;
    PUAbstractNodeList values;  // atoms between the name and the "{"
    PUAbstractNodeList overrides;
};

class PUPropertyAbstractNode : public PUAbstractNode {
public:
    explicit PUPropertyAbstractNode(PUAbstractNode* ptr);
    ~PUPropertyAbstractNode() override;
    PUAbstractNode* clone() const override;
    std::string getValue() const override { return name; }

    std::string name;
    uint32_t id = 0;
    PUAbstractNodeList values;
};

class PUAtomAbstractNode : public PUAbstractNode {
public:
    explicit PUAtomAbstractNode(PUAbstractNode* ptr);
    PUAbstractNode* clone() const override;
    std::string getValue() const override { return value; }

    std::string value;
    uint32_t id = 0;
};

class PUScriptCompiler {
public:
    // Scripts whose "{" blocks nest deeper than this are refused: every stage after the
    // parser walks the tree recursively.
    static constexpr int MAX_BLOCK_DEPTH = 256;

    static PUScriptCompiler* getInstance();
    virtual ~PUScriptCompiler();

    // The abstract tree of `file` (a path, matched exactly in the cache), or null when
    // the file cannot be read, gives no nodes or nests too deep. The list belongs to
    // the compiler. `isFirstCompile` tells whether the file was read this time.
    const PUAbstractNodeList* compile(const std::string& file, bool& isFirstCompile);
    // Converts and caches `nodes` under `file`; false for an empty list.
    bool compileNodes(const PUParseNodeList& nodes, const std::string& file);

    void visit(PUParseNode* node);
    void visitList(const PUParseNodeList& nodes);

private:
    PUScriptCompiler() = default;

    std::map<std::string, std::string> _env;
    std::map<std::string, PUAbstractNodeList> _compiledScripts;
    PUAbstractNode* _current = nullptr;
    PUAbstractNodeList* _nodes = nullptr;
};

} // namespace tessera
