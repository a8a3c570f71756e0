#pragma once
// The player's scene until sprites exist: a node that draws the bundle's textures and
// a coloured shape straight from its draw.

#include <string>

namespace tessera {
class Scene;
}

namespace player {

// Design size of the sample scene, in points.
constexpr float kDesignWidth = 480.0f;
constexpr float kDesignHeight = 320.0f;

// Null when a texture of the bundle cannot be loaded (logged).
tessera::Scene* createPlayerScene();

} // namespace player
