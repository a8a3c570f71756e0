#pragma once
// The emitter that draws: every live particle is a textured, coloured, turned square.
// On its own it hands its quads to the renderer as one quad command a frame; inside a
// ParticleBatchNode it writes them into its block of the batch node's atlas instead.

#include <cstdint>
#include <string>

#include "tessera/core/TSGeometry.h"
#include "tessera/particles2d/TSParticleSystem.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSQuadCommand.h"

namespace tessera {

class EventCustom;
class SpriteFrame;

class ParticleSystemQuad : public ParticleSystem {
public:
    // Autoreleased; null when initialisation fails. No argument: 150 particles.
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    // --- virtual operations ------------------------------------------------------------
    ~ParticleSystemQuad() override;
    std::string getDescription() const override;
    using Node::draw;
    // Queues one quad command when particles live and a texture is set.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateParticleQuads() override;
    // Uploads the quads into the emitter's own vertex buffer.
    void postStep() override;
    void setBatchNode(ParticleBatchNode* batchNode) override;
    // Grows the arrays when needed (the old ones stay until the new ones exist); then
    // the emission rate follows the new total and every live particle dies.
    void setTotalParticles(int totalParticles) override;
    // A null texture is ignored with a log line.
    void setTexture(Texture2D* texture) override;
    bool initWithTotalParticles(int numberOfParticles) override;
    // --- end of the virtual operations -------------------------------------------------

    // `rect` in points; the texture coordinates of every quad are recomputed.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    // Takes the frame's texture only; the frame's rectangle is not used.
    void setDisplayFrame(SpriteFrame* spriteFrame);
    // After the GL context was lost: forgets the GL names and makes the buffers again.
    void listenRendererRecreated(EventCustom* event);

    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    GLuint getVAOName() const { return _VAOname; }
    GLuint getVertexBufferName() const { return _buffersVBO[0]; }
    GLuint getIndexBufferName() const { return _buffersVBO[1]; }

protected:
    ParticleSystemQuad();

    // The end of every `create`: `emitter` autoreleased when `initialised`, else deleted.
    template <typename Emitter>
    static Emitter* created(Emitter* emitter, bool initialised) {
        if (!initialised) {
            delete emitter;
            return nullptr;
        }
        emitter->autorelease();
        return emitter;
    }

    void initIndices();
    void initTexCoordsWithRect(const Rect& rect);
    // Deletes buffers and vertex array object held before, then makes them anew.
    void setupBuffers();
    void deleteBuffers();
    // Own quads and indices for the allocated particles; false when memory runs out.
    bool allocMemory();

    V3F_C4B_T2F_Quad* _quads;  // malloc'ed, one per allocated particle; null in a batch node
    GLushort* _indices;        // malloc'ed, six per quad
    GLuint _VAOname;
    GLuint _buffersVBO[2];  // vertices, indices
    QuadCommand _quadCommand;

private:
    ParticleSystemQuad(const ParticleSystemQuad&) = delete;
    ParticleSystemQuad& operator=(const ParticleSystemQuad&) = delete;
};

} // namespace tessera
