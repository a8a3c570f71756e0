#pragma once
// How deep a parsed JSON document nests. rapidjson's writer (Accept) and any reader that
// follows a document's structure recurse once per level: a document that arrived from
// outside is measured first, without recursion, and refused when it nests too deep.

#include <utility>
#include <vector>

#include <rapidjson/document.h>

namespace tessera {

// Whether no array or object inside `value` lies deeper than `maxDepth` levels (`value`
// itself is level 1; scalars add no level).
inline bool jsonNestsWithin(const rapidjson::Value& value, int maxDepth) {
    std::vector<std::pair<const rapidjson::Value*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        const rapidjson::Value* item = pending.back().first;
        const int depth = pending.back().second;
        pending.pop_back();
        if (!item->IsArray() && !item->IsObject()) continue;
        if (depth > maxDepth) return false;
        if (item->IsArray()) {
            for (const rapidjson::Value& element : item->GetArray()) pending.emplace_back(&element, depth + 1);
        } else {
            for (const auto& member : item->GetObject()) pending.emplace_back(&member.value, depth + 1);
        }
    }
    return true;
}

} // namespace tessera
