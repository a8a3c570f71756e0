#pragma once
// Builds the tree of parse nodes of one script from its tokens.

#include <cstdint>
#include <string>
#include <vector>

#include "tessera/particle3d/TSPUScriptLexer.h"

namespace tessera {

enum PUParseNodeKind : int32_t {
    PARSE_VARIABLE = 0,
    PARSE_VARIABLE_ASSIGN = 1,
    PARSE_WORD = 2,
    PARSE_IMPORT = 3,
    PARSE_QUOTE = 4,
    PARSE_LBRACE = 5,
    PARSE_RBRACE = 6,
    PARSE_COLON = 7,
};

class PUParseNode;
using PUParseNodeList = std::vector<PUParseNode*>;

class PUParseNode {
public:
    PUParseNode() = default;
    // Deletes the whole subtree, without recursion: depth costs no stack.
    ~PUParseNode();
    PUParseNode(const PUParseNode&) = delete;
    PUParseNode& operator=(const PUParseNode&) = delete;

    std::string token;
    std::string file;
    uint32_t line = 0;
    int32_t type = PARSE_WORD;
    PUParseNodeList children;  // owned, in source order
    PUParseNode* parent = nullptr;
};

class PUScriptParser {
public:
    PUScriptParser() = default;
    ~PUScriptParser() = default;

    // Appends the top-level nodes built from `tokens` to `nodes` (the caller deletes
    // them). Problems are printed on standard output and parsing goes on.
    void parse(PUParseNodeList& nodes, const PUScriptTokenList& tokens);
};

// The deepest nesting of "{" blocks in a parse tree, counted without recursion.
int puParseTreeBlockDepth(const PUParseNodeList& nodes);

} // namespace tessera
