#pragma once
#include <cstdint>
#include <sys/types.h>
#include <deque>
#include <vector>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/platform/TSGLMacros.h"

namespace tessera {

class GroupCommandManager;
class MeshCommand;
class QuadCommand;
class RenderCommand;
class TrianglesCommand;

// Extension entry points that have no link-time symbol; the GL view resolves them
// through the platform. Any left null means the feature is absent: without the
// vertex array functions (or the state cache's VAO hooks) nothing uses vertex array
// objects, without the map functions buffers are filled with glBufferData.
struct RendererGLFunctions {
    void (*genVertexArrays)(GLsizei n, GLuint* arrays) = nullptr;
    void (*deleteVertexArrays)(GLsizei n, const GLuint* arrays) = nullptr;
    void* (*mapBuffer)(GLenum target, GLenum access) = nullptr;
    GLboolean (*unmapBuffer)(GLenum target) = nullptr;
};

// The command lists of one render queue. Queue 0 of the renderer is the main queue;
// the others belong to group commands.
class RenderQueue {
public:
    enum QUEUE_GROUP {
        GLOBALZ_NEG = 0,     // global order < 0
        OPAQUE_3D = 1,       // global order 0, 3D, not transparent
        TRANSPARENT_3D = 2,  // global order 0, 3D, transparent
        GLOBALZ_ZERO = 3,    // global order 0 (or NaN), 2D
        GLOBALZ_POS = 4,     // global order > 0
        QUEUE_COUNT = 5,
    };

    RenderQueue();

    // Files the command by its global order and 3D flags, keeping arrival order.
    void push(RenderCommand* command);
    ssize_t size() const;
    // Transparent 3D far to near; negative and positive lists by global order.
    void sort();
    void clear();
    void realloc(size_t reserveSize);
    const std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) const { return _commands[group]; }
    ssize_t getSubQueueSize(QUEUE_GROUP group) const { return static_cast<ssize_t>(_commands[group].size()); }

    // Remember and put back cull face, depth test and depth write around a queue's pass.
    void saveRenderState();
    void restoreRenderState();

protected:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    bool _isCullEnabled;
    bool _isDepthEnabled;
    GLboolean _isDepthWrite;
};

// Collects the frame's render commands and draws them at the end of the frame:
// quads and triangles of equal non-zero material id that follow each other go out in
// one indexed draw from two client-side batches. Owned by the director; not a Ref.
// Main thread only (the thread that owns the GL context).
class Renderer {
public:
    // Vertices per batch; the quad batch therefore holds 16384 quads.
    static constexpr int VBO_SIZE = 65536;
    // Indices per batch: six per quad.
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    static constexpr int MAX_QUADS = VBO_SIZE / 4;

    static void setGLFunctions(const RendererGLFunctions& functions);
    static const RendererGLFunctions& getGLFunctions();
    // True when vertex array objects can be made and bound (state cache hooks and
    // the entry points above).
    static bool supportsVAO();

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Fills the quad index pattern and makes the GL buffers; render draws only after it.
    void initGLView();
    // Whether render runs the commands queued: before initGLView it drops them unrun.
    bool runsCommands() const { return _glViewAssigned; }

    // Files into the queue on top of the group stack. The command is not owned.
    void addCommand(RenderCommand* command);
    void pushGroup(int renderQueueID);
    void popGroup();
    // Back to the main queue, when a group pushed (a render texture's begin) was never popped:
    // whether one was left open.
    bool closeOpenGroups();
    // Whether the group is on the stack, pushed and not yet popped.
    bool isGroupOpen(int renderQueueID) const;
    // Appends an empty queue and returns its id.
    int createRenderQueue();

    // Sorts, batches and draws everything queued, then forgets the commands.
    void render();
    // Forgets the queued commands (the queues stay) and the batch state.
    void clean();
    // Clears colour and depth with the clear colour; leaves depth writing off.
    void clear();

    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    const Color4F& getClearColor() const { return _clearColor; }

    // Depth test and depth writes for the 2D lists.
    void setDepthTest(bool enable);
    bool getDepthTest() const { return _isDepthTestFor2D; }

    // Whether a box of `size` under `transform` can be seen by the scene's default camera.
    bool checkVisibility(const Mat4& transform, const Size& size);

    // Draw calls and drawn indices (or vertices) since the last clearDrawStats.
    ssize_t getDrawnBatches() const { return _drawnBatches; }
    void addDrawnBatches(ssize_t number) { _drawnBatches += number; }
    ssize_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnVertices(ssize_t number) { _drawnVertices += number; }
    void clearDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }

    bool isRendering() const { return _isRendering; }
    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

protected:
    void setupBuffer();
    void setupVBOAndVAO();
    void setupVBO();

    void visitRenderQueue(RenderQueue& queue);
    void processRenderCommand(RenderCommand* command);
    void processQuadCommand(QuadCommand* command);
    void processTrianglesCommand(TrianglesCommand* command);
    void processMeshCommand(MeshCommand* command);
    void drawOversizedQuads(QuadCommand* command);
    void set2DState();

    void fillVerticesAndIndices(const TrianglesCommand* command);
    void fillQuads(const QuadCommand* command, ssize_t first, ssize_t count);
    void drawBatchedTriangles();
    void drawBatchedQuads();
    void uploadVertices(GLuint vao, GLuint vbo, const V3F_C4B_T2F* vertices, int count);
    void unbindBatch();
    void drawRun(ssize_t indexCount, ssize_t startIndex);
    void endMeshBatch();
    void flush();
    void flush2D();

    Color4F _clearColor;
    std::vector<int> _commandGroupStack;
    // A deque: a group command made during render adds a queue without moving the
    // one being walked.
    std::deque<RenderQueue> _renderGroups;
    // The groups being walked, outermost first.
    std::vector<int> _groupsDrawing;

    uint32_t _lastMaterialID;
    MeshCommand* _lastBatchedMeshCommand;
    std::vector<TrianglesCommand*> _queuedTriangleCommands;
    // A command larger than the batch is queued once per batch-sized piece.
    struct QueuedQuads {
        QuadCommand* command;
        int quadCount;  // quads of it in the batch
    };
    std::vector<QueuedQuads> _queuedQuadCommands;

    // The two batches are large (1.5 MiB of vertices each), so they live on the heap.
    std::vector<V3F_C4B_T2F> _verts;       // VBO_SIZE, positions already transformed
    std::vector<GLushort> _indices;        // INDEX_VBO_SIZE, already offset
    GLuint _buffersVAO;
    GLuint _buffersVBO[2];  // [0] vertices, [1] indices
    int _filledVertex;
    int _filledIndex;

    std::vector<V3F_C4B_T2F> _quadVerts;   // VBO_SIZE
    std::vector<GLushort> _quadIndices;    // INDEX_VBO_SIZE, fixed pattern
    GLuint _quadVAO;
    GLuint _quadbuffersVBO[2];
    int _numberQuads;
    bool _usesVAO;  // decided at initGLView

    bool _glViewAssigned;
    ssize_t _drawnBatches;
    ssize_t _drawnVertices;
    bool _isRendering;
    bool _isDepthTestFor2D;
    GroupCommandManager* _groupCommandManager;  // owned (retained)
};

} // namespace tessera
