/*
 * Turns the flat token list into a tree in one pass that looks ahead by index. A word at the start
 * of a statement becomes the current parent, and what follows on its line becomes its children. An
 * opening brace becomes the parent of the statements inside it, while the closing brace is
 * attached beside it under the same word. parse switches between expecting a statement and being
 * inside one, and the parent pointers lead back out of blocks. Nodes copy text and line numbers,
 * so the tokens may be deleted after parsing.
 */
#include "tessera/particle3d/TSPUScriptParser.h"

#include <cstdio>
#include <new>
#include <utility>

namespace tessera {

// The local list takes over the children, and each node popped from it gives up its own children
// before it is deleted, so destructor calls nest just one level deep. The parent's list is not
// updated: delete a node directly only when no parent still holds it.
PUParseNode::~PUParseNode() {
    PUParseNodeList pending;
    pending.swap(children);
    while (!pending.empty()) {
        PUParseNode* node = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), node->children.begin(), node->children.end());
        // Without this the nested destructor would delete children that pending still holds.
        node->children.clear();
        delete node;
    }
}

namespace {
// Variables do not count: one in the value's place of an import or set brings a message but is
// still kept as a word node.
bool puParserIsValue(const PUToken* token) {
    return token->type == TOKEN_WORD || token->type == TOKEN_QUOTE;
}

PUParseNode* puParserNode(const PUToken* token, int32_t kind, const std::string& text) {
    auto* node = new (std::nothrow) PUParseNode();
    if (node == nullptr) return nullptr;
    node->token = text;
    node->file = token->file;
    node->line = token->line;
    node->type = kind;
    return node;
}

// A value child of an import or assignment: a quote loses its quotes; any other kind
// that stands in the value's place is kept as a word.
PUParseNode* puParserValueNode(const PUToken* token) {
    // With its quotes "a b" has five characters, so substr(1, 3) gives a b. setToken marks a quote
    // only from two characters up, so size() - 2 cannot wrap.
    if (token->type == TOKEN_QUOTE) {
        return puParserNode(token, PARSE_QUOTE, token->lexeme.substr(1, token->lexeme.size() - 2));
    }
    return puParserNode(token, PARSE_WORD, token->lexeme);
}

// Hands node to its owner: the parent's children, or the top-level list when parent is null. A
// failed allocation arrives as null and is left out.
void puParserAttach(PUParseNodeList& nodes, PUParseNode* parent, PUParseNode* node) {
    if (node == nullptr) return;
    node->parent = parent;
    if (parent != nullptr) {
        parent->children.push_back(node);
    } else {
        nodes.push_back(node);
    }
}

// Takes ownership of child in every case, so callers can pass a new node straight in; without a
// parent it is deleted.
void puParserAdopt(PUParseNode* parent, PUParseNode* child) {
    if (parent == nullptr || child == nullptr) {
        delete child;
        return;
    }
    child->parent = parent;
    parent->children.push_back(child);
}
} // namespace

void PUScriptParser::parse(PUParseNodeList& nodes, const PUScriptTokenList& tokens) {
    enum { PARSER_READY, PARSER_OBJECT } state = PARSER_READY;
    PUParseNode* parent = nullptr;
    const size_t count = tokens.size();
    for (size_t i = 0; i < count; ++i) {
        const PUToken* token = tokens[i];
        if (state == PARSER_READY) {
            // import and set are keywords only as unquoted words at the start of a statement;
            // inside one they are plain words.
            if (token->type == TOKEN_WORD && token->lexeme == "import") {
                PUParseNode* node = puParserNode(token, PARSE_IMPORT, "import");
                if (node == nullptr) continue;
                // Target right after the word, source two places later. Past the end of
                // the tokens nothing is read.
                const size_t target = i + 1;
                if (target >= count || !puParserIsValue(tokens[target])) {
                    printf("Except,expected import target at line :%d,ScriptParser::parse", node->line);
                }
                if (target < count) puParserAdopt(node, puParserValueNode(tokens[target]));
                const size_t source = i + 3;
                if (source >= count || !puParserIsValue(tokens[source])) {
                    printf("expected import source at line :%d,ScriptParser::parse", node->line);
                }
                if (source < count) puParserAdopt(node, puParserValueNode(tokens[source]));
                // In import a from "b" at index 0 the target is 1 and the source 3; index 2 is
                // passed over unchecked. The loop then goes on at 4, while i = count ends it when
                // there is no source.
                i = source < count ? source : count;
                puParserAttach(nodes, parent, node);
            } else if (token->type == TOKEN_WORD && token->lexeme == "set") {
                PUParseNode* node = puParserNode(token, PARSE_VARIABLE_ASSIGN, "set");
                if (node == nullptr) continue;
                const size_t variable = i + 1;
                if (variable >= count || tokens[variable]->type != TOKEN_VARIABLE) printf("Exception");
                if (variable < count) {
                    puParserAdopt(node, puParserNode(tokens[variable], PARSE_VARIABLE, tokens[variable]->lexeme));
                }
                const size_t value = i + 2;
                if (value >= count || !puParserIsValue(tokens[value])) {
                    printf("expected variable value at line %d ScriptParser::parse\n", node->line);
                }
                if (value < count) puParserAdopt(node, puParserValueNode(tokens[value]));
                // In set $v 5 at index 0 the variable is 1, the value 2, and the loop goes on at
                // 3. Parent and state stay as they are, so the next statement lands beside this
                // one.
                i = value < count ? value : count;
                puParserAttach(nodes, parent, node);
            } else if (token->type == TOKEN_WORD) {
                PUParseNode* node = puParserNode(token, PARSE_WORD, token->lexeme);
                if (node == nullptr) continue;
                puParserAttach(nodes, parent, node);
                parent = node;
                state = PARSER_OBJECT;
            } else if (token->type == TOKEN_RBRACE) {
                // Inside a block the parent is the opening brace node. One step up is the word
                // that owns the block, which receives the closing brace; the second step returns
                // to whatever encloses that word.
                if (parent != nullptr) parent = parent->parent;
                puParserAttach(nodes, parent, puParserNode(token, PARSE_RBRACE, token->lexeme));
                if (parent != nullptr) parent = parent->parent;
            }
            // Other tokens that start a statement, such as newlines, quotes or colons, are
            // skipped.
            continue;
        }
        // Object state: the current parent is the word that opened the statement.
        switch (token->type) {
        case TOKEN_NEWLINE: {
            size_t next = i + 1;
            while (next < count && tokens[next]->type == TOKEN_NEWLINE) ++next;
            // An opening brace on a later line still belongs to this word, so the state is kept.
            // Anything else ends the statement.
            if (next >= count || tokens[next]->type != TOKEN_LBRACE) {
                if (parent != nullptr) parent = parent->parent;
                state = PARSER_READY;
            }
            break;
        }
        case TOKEN_COLON: {
            PUParseNode* node = puParserNode(token, PARSE_COLON, ":");
            if (node == nullptr) break;
            size_t next = i + 1;
            while (next < count && tokens[next]->type == TOKEN_NEWLINE) ++next;
            if (next >= count || !puParserIsValue(tokens[next])) {
                printf("expected object identifier at line %d ScriptParser::parse\n", node->line);
            }
            // With the colon at index 1 and names at 2 and 3, last becomes 3 and the loop goes on
            // at 4. Without names it stays at the colon, so a newline after it still reaches its
            // own case.
            size_t last = i;
            while (next < count && puParserIsValue(tokens[next])) {
                const PUToken* name = tokens[next];
                // A quoted name keeps its quotes, unlike the other quote nodes.
                puParserAdopt(node, puParserNode(name, name->type == TOKEN_QUOTE ? PARSE_QUOTE : PARSE_WORD,
                                                 name->lexeme));
                last = next++;
            }
            puParserAttach(nodes, parent, node);
            i = last;
            break;
        }
        case TOKEN_LBRACE: {
            PUParseNode* node = puParserNode(token, PARSE_LBRACE, token->lexeme);
            if (node == nullptr) break;
            puParserAttach(nodes, parent, node);
            parent = node;
            state = PARSER_READY;
            break;
        }
        case TOKEN_RBRACE:
            // The block closes on the line of its last statement, as in a { b c }. The parent is
            // b, so one step reaches the brace node and the next reaches a, the same place the
            // ready state attaches to.
            if (parent != nullptr) parent = parent->parent;
            if (parent != nullptr && parent->type == PARSE_LBRACE && parent->parent != nullptr) {
                parent = parent->parent;
            }
            puParserAttach(nodes, parent, puParserNode(token, PARSE_RBRACE, token->lexeme));
            if (parent != nullptr) parent = parent->parent;
            state = PARSER_READY;
            break;
        case TOKEN_VARIABLE:
            puParserAttach(nodes, parent, puParserNode(token, PARSE_VARIABLE, token->lexeme));
            break;
        case TOKEN_QUOTE:
            puParserAttach(nodes, parent,
                           puParserNode(token, PARSE_QUOTE, token->lexeme.substr(1, token->lexeme.size() - 2)));
            break;
        case TOKEN_WORD:
            puParserAttach(nodes, parent, puParserNode(token, PARSE_WORD, token->lexeme));
            break;
        default:
            break;
        }
    }
}

// Walks the tree with a list of nodes paired with the block depth around them. A brace node raises
// the depth for itself and its children: a { b { } } gives 2, an empty list 0.
int puParseTreeBlockDepth(const PUParseNodeList& nodes) {
    std::vector<std::pair<const PUParseNode*, int>> pending;
    for (const PUParseNode* node : nodes) pending.emplace_back(node, 0);
    int deepest = 0;
    while (!pending.empty()) {
        // The pair is copied because pop_back destroys the entry.
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (node->type == PARSE_LBRACE) ++depth;
        if (depth > deepest) deepest = depth;
        for (const PUParseNode* child : node->children) pending.emplace_back(child, depth);
    }
    return deepest;
}

} // namespace tessera
