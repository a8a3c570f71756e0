// Node::enumerateChildren: the name-pattern search over the child tree.
//
// GCC 12 reports -Wmaybe-uninitialized inside <regex>'s own std::function members when
// building with the sanitizers; it is the library's code, not ours, so the warning is
// silenced for this file only. It must be off before the headers are read.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <regex>
#include <string>
#include <vector>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

namespace {

// One compiled pattern per level of the path, so that a call compiles each level once
// however many children it compares.
using LevelPatterns = std::vector<std::regex>;

// Matches children of `node` against levels[level..]; true when the callback ended
// the walk. The callback may take any node out of the tree, the walked one included: each
// level walks a held copy of the children (which holds the nodes the next level walks), and
// a child that left the node meanwhile is skipped.
bool searchOneLevel(Node* node, const LevelPatterns& levels, size_t level,
                    const std::function<bool(Node*)>& callback) {
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        if (child->getParent() != node) continue;
        if (!std::regex_match(child->getName(), levels[level])) continue;
        if (level + 1 < levels.size()) {
            if (searchOneLevel(child, levels, level + 1, callback)) return true;
        } else if (callback(child)) {
            return true;
        }
    }
    return false;
}

bool searchSubtree(Node* node, const LevelPatterns& levels, const std::function<bool(Node*)>& callback) {
    if (searchOneLevel(node, levels, 0, callback)) return true;
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        if (child->getParent() != node) continue;
        if (searchSubtree(child, levels, callback)) return true;
    }
    return false;
}

// Splits at every "/" (each level's pattern ends at the first "/" of what is left) and
// compiles each level. False, with a log line, when a level is not a valid pattern.
bool compileLevels(const std::string& pattern, LevelPatterns* levels) {
    size_t start = 0;
    while (true) {
        const size_t slash = pattern.find('/', start);
        const std::string level =
            pattern.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        try {
            levels->emplace_back(level, std::regex::ECMAScript);
        } catch (const std::regex_error& error) {
            log("Node::enumerateChildren: invalid name pattern '%s': %s", pattern.c_str(),
                error.what());
            return false;
        }
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

}  // namespace

void Node::enumerateChildren(const std::string& name,
                             std::function<bool(Node* node)> callback) const {
    if (!callback) return;
    const size_t length = name.length();
    std::string pattern = name;
    bool searchRecursively = false;
    if (length > 2) {
        if (name[0] == '/' && name[1] == '/') {
            searchRecursively = true;
            pattern = name.substr(2);
        }
        if (length > 3 && name.compare(length - 3, 3, "/..") == 0) {
            pattern = "[[:alnum:]]+/" + pattern.substr(0, pattern.length() - 3);
        }
    }
    // A node without children compares no name, so it never sees a bad pattern.
    if (_children.empty()) return;

    LevelPatterns levels;
    if (!compileLevels(pattern, &levels)) return;
    // Held for the walk, which the callback may take it out of; the walk changes nothing of it.
    Node* self = const_cast<Node*>(this);
    const RefHold<Node> hold(self);
    if (searchRecursively) {
        searchSubtree(self, levels, callback);
    } else {
        searchOneLevel(self, levels, 0, callback);
    }
}

}  // namespace tessera
