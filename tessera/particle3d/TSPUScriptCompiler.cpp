/*
 * Builds the abstract tree of a script by walking its parse tree and judging each node by its
 * children: none makes an atom, a closing brace pair makes an object, the rest become properties.
 * Compiling a file reads, tokenizes and parses it, checks the nesting depth, and then stores the
 * result under the file name for later calls. During a walk, _current is the node being filled and
 * _nodes the top-level list, both members of the one shared instance, so two walks must not
 * overlap.
 */
#include "tessera/particle3d/TSPUScriptCompiler.h"

#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/particle3d/TSPUScriptLexer.h"

namespace tessera {

namespace {
// Deleting an object or property also deletes the nodes below it, so the top of a tree is enough.
void puCompilerDeleteAll(PUAbstractNodeList& nodes) {
    for (PUAbstractNode* node : nodes) delete node;
    nodes.clear();
}

// A node of the same kind and place: parent, file, line, type and id; nothing below it.
template <class T>
T* puCompilerShallowCopy(const T& from) {
    // The copy starts with the source's parent; puCompilerCloneInto then points nested copies at
    // their new one.
    auto* node = new T(from.parent);
    node->file = from.file;
    node->line = from.line;
    node->type = from.type;
    node->id = from.id;
    return node;
}

void puCompilerCloneInto(const PUAbstractNodeList& from, PUAbstractNodeList& to, PUAbstractNode* parent) {
    for (const PUAbstractNode* node : from) {
        PUAbstractNode* copy = node->clone();
        // Without this the copied child would still point up into the source tree.
        copy->parent = parent;
        to.push_back(copy);
    }
}
} // namespace

// ---- abstract nodes ----

PUObjectAbstractNode::PUObjectAbstractNode(PUAbstractNode* ptr) : PUAbstractNode(ptr) { type = ANT_OBJECT; }

PUObjectAbstractNode::~PUObjectAbstractNode() {
    puCompilerDeleteAll(children);
    puCompilerDeleteAll(values);
    puCompilerDeleteAll(overrides);
}

PUAbstractNode* PUObjectAbstractNode::clone() const {
    auto* node = puCompilerShallowCopy(*this);
    node->name = name;
    node->cls = cls;
    node->abstract = abstract;
    // Both nodes then refer to the same engine object, which neither of them owns.
    node->context = context;
    puCompilerCloneInto(children, node->children, node);
    puCompilerCloneInto(values, node->values, node);
    node->variables = variables;
    return node;
}

PUPropertyAbstractNode::PUPropertyAbstractNode(PUAbstractNode* ptr) : PUAbstractNode(ptr) { type = ANT_PROPERTY; }

PUPropertyAbstractNode::~PUPropertyAbstractNode() { puCompilerDeleteAll(values); }

PUAbstractNode* PUPropertyAbstractNode::clone() const {
    auto* node = puCompilerShallowCopy(*this);
    node->name = name;
    puCompilerCloneInto(values, node->values, node);
    return node;
}

PUAtomAbstractNode::PUAtomAbstractNode(PUAbstractNode* ptr) : PUAbstractNode(ptr) { type = ANT_ATOM; }

PUAbstractNode* PUAtomAbstractNode::clone() const {
    auto* node = puCompilerShallowCopy(*this);
    node->value = value;
    return node;
}

// ---- compiler ----

PUScriptCompiler* PUScriptCompiler::getInstance() {
    static PUScriptCompiler instance;
    return &instance;
}

PUScriptCompiler::~PUScriptCompiler() {
    for (auto& entry : _compiledScripts) puCompilerDeleteAll(entry.second);
    _compiledScripts.clear();
}

const PUAbstractNodeList* PUScriptCompiler::compile(const std::string& file, bool& isFirstCompile) {
    auto cached = _compiledScripts.find(file);
    if (cached != _compiledScripts.end()) {
        isFirstCompile = false;
        // std::map does not move its entries, so this pointer stays valid while other files are
        // added.
        return &cached->second;
    }
    const std::string text = FileUtils::getInstance()->getStringFromFile(file);
    PUScriptTokenList tokens;
    PUParseNodeList nodes;
    PUScriptLexer lexer;
    lexer.tokenize(text, file, tokens);
    PUScriptParser parser;
    parser.parse(nodes, tokens);
    bool compiled = false;
    // Checked before compileNodes, since visit recurses once per nested level and a very deep
    // script could exhaust the stack.
    if (puParseTreeBlockDepth(nodes) > MAX_BLOCK_DEPTH) {
        log("PUScriptCompiler: %s nests blocks deeper than %d levels; not compiled", file.c_str(),
            MAX_BLOCK_DEPTH);
    } else {
        compiled = compileNodes(nodes, file);
    }
    // Freed whether or not the script was compiled; the abstract nodes hold their own copies of
    // the strings.
    for (PUParseNode* node : nodes) delete node;
    for (PUToken* token : tokens) delete token;
    isFirstCompile = true;
    // A failure leaves no new cache entry, so the next call reads the file again.
    if (!compiled) return nullptr;
    return &_compiledScripts[file];
}

bool PUScriptCompiler::compileNodes(const PUParseNodeList& nodes, const std::string& file) {
    // Returns before the cache is touched, so an empty list leaves an earlier tree for this file
    // in place.
    if (nodes.empty()) return false;
    PUAbstractNodeList built;
    _current = nullptr;
    _nodes = &built;
    visitList(nodes);
    // built is a local, so the pointer must not outlive this call.
    _nodes = nullptr;
    PUAbstractNodeList& entry = _compiledScripts[file];
    // Recompiling under the same name frees the old tree: the list's address stays the same, but
    // node pointers taken from it become invalid.
    puCompilerDeleteAll(entry);
    entry.swap(built);
    return true;
}

void PUScriptCompiler::visitList(const PUParseNodeList& nodes) {
    for (PUParseNode* node : nodes) visit(node);
}

// For example, a node "emitter" with the children Box, "{" and "}" becomes an object of class
// emitter named Box, while "width" with the single child 5 becomes a property holding one atom.
void PUScriptCompiler::visit(PUParseNode* node) {
    PUAbstractNode* built = nullptr;
    const PUParseNodeList& children = node->children;
    const size_t count = children.size();
    if (count == 0) {
        auto* atom = new PUAtomAbstractNode(_current);
        atom->file = node->file;
        atom->line = node->line;
        atom->value = node->token;
        built = atom;
    } else if (count >= 2 && children[count - 1]->type == PARSE_RBRACE &&
               children[count - 2]->type == PARSE_LBRACE) {
        auto* object = new PUObjectAbstractNode(_current);
        object->file = node->file;
        object->line = node->line;
        object->abstract = false;
        object->cls = node->token;
        // The node, then its children: class word, an optional name word, then atoms up
        // to the first "{" whatever their kind (a colon's children are dropped).
        size_t index = 0;
        if (children[0]->type == PARSE_WORD) {
            object->name = children[0]->token;
            index = 1;
        }
        // The children Box, 3, "{", "}" give the name Box and one value, 3. If the first child is
        // not a word, the name stays empty and that child becomes a value too.
        for (; index < count && children[index]->type != PARSE_LBRACE; ++index) {
            auto* atom = new PUAtomAbstractNode(object);
            atom->file = children[index]->file;
            atom->line = children[index]->line;
            atom->value = children[index]->token;
            object->values.push_back(atom);
        }
        _current = object;
        // The body of the block hangs below the "{" node, not beside it.
        visitList(children[count - 2]->children);
        // Back to the enclosing node, so that the object is attached to its parent below and not
        // to itself.
        _current = object->parent;
        built = object;
    } else {
        auto* property = new PUPropertyAbstractNode(_current);
        property->file = node->file;
        property->line = node->line;
        property->name = node->token;
        _current = property;
        visitList(children);
        _current = property->parent;
        built = property;
    }
    // _current is null at the top level and otherwise a property or an object, never an atom,
    // which is what makes the last cast valid.
    if (_current == nullptr) {
        _nodes->push_back(built);
    } else if (_current->type == ANT_PROPERTY) {
        static_cast<PUPropertyAbstractNode*>(_current)->values.push_back(built);
    } else {
        static_cast<PUObjectAbstractNode*>(_current)->children.push_back(built);
    }
}

} // namespace tessera
