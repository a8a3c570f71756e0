#pragma once
// Minimal version for now: the renderer's queues and drawing come with the renderer itself.

namespace tessera {

// The per-frame queue of render commands. Nodes receive it in visit and draw and
// queue their commands on it; the director owns the one instance.
class Renderer {
public:
    Renderer() = default;
    ~Renderer() = default;

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
};

} // namespace tessera
