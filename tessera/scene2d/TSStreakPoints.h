#pragma once

#include <cstdint>

#include "tessera/core/TSTypes.h"

namespace tessera {

// The point bookkeeping both motion streaks share; only the vertex type differs (2D or 3D).
// A streak point owns two strip vertices and two RGBA colours (8 bytes).
namespace streak {

// Ages every point by `delta`; the survivors close up over the dead ones, oldest first, and their
// alpha follows their remaining life. Answers how many points remain.
template <typename Point>
unsigned int agePoints(float delta, unsigned int count, float* state, Point* points, Point* vertices,
                       uint8_t* colors) {
    unsigned int removed = 0;
    for (unsigned int i = 0; i < count; ++i) {
        state[i] -= delta;
        if (state[i] <= 0) {
            ++removed;
            continue;
        }
        const unsigned int newIdx = i - removed;
        if (removed > 0) {
            state[newIdx] = state[i];
            points[newIdx] = points[i];
            vertices[newIdx * 2] = vertices[i * 2];
            vertices[newIdx * 2 + 1] = vertices[i * 2 + 1];
            for (unsigned int c = 0; c < 3; ++c) {
                colors[newIdx * 8 + c] = colors[i * 8 + c];
                colors[newIdx * 8 + 4 + c] = colors[i * 8 + 4 + c];
            }
        }
        const uint8_t alpha = static_cast<uint8_t>(state[newIdx] * 255.0f);
        colors[newIdx * 8 + 3] = alpha;
        colors[newIdx * 8 + 7] = alpha;
    }
    return count - removed;
}

// A new point starts opaque in the streak's colour.
inline void setNewPointColor(uint8_t* colors, unsigned int point, const Color3B& color) {
    const uint8_t rgba[8] = {color.r, color.g, color.b, 255, color.r, color.g, color.b, 255};
    for (unsigned int c = 0; c < 8; ++c) colors[point * 8 + c] = rgba[c];
}

// Recolours every vertex, keeping each one's alpha.
inline void tint(uint8_t* colors, unsigned int count, const Color3B& color) {
    for (unsigned int i = 0; i < count * 2; ++i) {
        colors[i * 4] = color.r;
        colors[i * 4 + 1] = color.g;
        colors[i * 4 + 2] = color.b;
    }
}

// The texture is stretched once along the whole strip.
template <typename TexCoord>
void stretchTexture(TexCoord* texCoords, unsigned int count) {
    const float step = 1.0f / count;
    for (unsigned int i = 0; i < count; ++i) {
        texCoords[i * 2] = TexCoord(0.0f, step * i);
        texCoords[i * 2 + 1] = TexCoord(1.0f, step * i);
    }
}

} // namespace streak
} // namespace tessera
