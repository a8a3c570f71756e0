#pragma once
// The sample bundle's scene: a background, sprites of a sprite sheet drawn through one
// batch node (one of them turning), and a coloured polygon.

#include <string>

namespace tessera {
class Scene;
}

namespace player {

// Design size of the sample scene, in points.
constexpr float kDesignWidth = 480.0f;
constexpr float kDesignHeight = 320.0f;

// Null when an image or the sprite sheet of the bundle cannot be loaded (logged).
tessera::Scene* createPlayerScene();

} // namespace player
