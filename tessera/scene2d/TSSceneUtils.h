#pragma once
// Free functions over nodes: finding them by name, and a sprite from a Base64 image.

#include <string>
#include <vector>

namespace tessera {

class Node;
class Sprite;

namespace utils {

// Every node that `node.enumerateChildren(name, ...)` finds, in visiting order. The
// vector does not retain them.
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// A sprite over a new texture (nearest-neighbour sampling) decoded from Base64 image
// bytes, autoreleased; nothing is cached. Null when the text or the image does not decode.
Sprite* createSpriteFromBase64(const char* base64String);

} // namespace utils
} // namespace tessera
