/*
 * Sorts the frame's queued commands and draws them, merging neighbours that share a material into
 * one GL call. render() walks queue 0 list by list, and a group command descends into its own
 * queue at its place. Quads and triangles are transformed on the CPU into two shared batches, of
 * which at most one holds data at a time; meshes form open batches closed by postBatchDraw.
 * Whatever breaks a batch has to flush it first, so that drawing keeps the queue order. initGLView
 * must come before render(), which otherwise drops the commands undrawn.
 */
#include "tessera/renderer/TSRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSBatchCommand.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSGroupCommand.h"
#include "tessera/renderer/TSMeshCommand.h"
#include "tessera/renderer/TSPrimitiveCommand.h"
#include "tessera/renderer/TSQuadCommand.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSTrianglesCommand.h"
#include "tessera/renderer/TSRenderCamera.h"

namespace tessera {

namespace {

// Shared by every Renderer. setupBuffer() asks supportsVAO() and keeps the answer, so the
// functions have to be set before initGLView.
RendererGLFunctions s_glFunctions;

constexpr GLsizei kVertexSize = sizeof(V3F_C4B_T2F);
// Position takes 12 bytes, colour 4 and texture coordinates 8; this size is both the attribute
// stride and the bytes per vertex in the uploads.
static_assert(sizeof(V3F_C4B_T2F) == 24, "batch vertices are fed to GL as is");
static_assert(Renderer::INDEX_VBO_SIZE == 98304, "six indices per quad of the vertex batch");

// Direct GL changes of blend, cull and depth are recorded in the default state block,
// so that binding a render state knows what to put back. No block, no record.
RenderState::StateBlock* defaultBlock() { return RenderState::StateBlock::getDefaultStateBlock(); }

// The GL call and the record go together: StateBlock::bindNoRestore() compares with the record and
// would skip a needed call if the two differed.
void setDepthTestGL(bool enabled) {
    if (enabled) {
        TS_GL(glEnable(GL_DEPTH_TEST));
    } else {
        TS_GL(glDisable(GL_DEPTH_TEST));
    }
    if (RenderState::StateBlock* block = defaultBlock()) block->setDepthTest(enabled);
}

void setDepthWriteGL(bool enabled) {
    TS_GL(glDepthMask(enabled ? GL_TRUE : GL_FALSE));
    if (RenderState::StateBlock* block = defaultBlock()) block->setDepthWrite(enabled);
}

void setBlendGL(bool enabled) {
    if (enabled) {
        TS_GL(glEnable(GL_BLEND));
    } else {
        TS_GL(glDisable(GL_BLEND));
    }
    if (RenderState::StateBlock* block = defaultBlock()) block->setBlend(enabled);
}

void setCullFaceGL(bool enabled) {
    if (enabled) {
        TS_GL(glEnable(GL_CULL_FACE));
    } else {
        TS_GL(glDisable(GL_CULL_FACE));
    }
    if (RenderState::StateBlock* block = defaultBlock()) block->setCullFace(enabled);
}

// Points attributes 0..2 at the batch layout in the bound array buffer.
void setBatchAttribPointers() {
    TS_GL(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexSize,
                                reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, vertices))));
    TS_GL(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexSize,
                                reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, colors))));
    TS_GL(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexSize,
                                reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoords))));
}

// Column-major 4x4 matrix times (x, y, z, 1); the fourth row is ignored, so the matrix has to be
// affine. The inputs are copied first because each output line needs the old x, y and z. With
// m[12] = 10 in an otherwise identity matrix, x = 3 becomes 13.
void transformPosition(const Mat4& mv, Vec3* position) {
    const float* m = mv.m;
    const float x = position->x, y = position->y, z = position->z;
    position->x = m[0] * x + m[4] * y + m[8] * z + m[12];
    position->y = m[1] * x + m[5] * y + m[9] * z + m[13];
    position->z = m[2] * x + m[6] * y + m[10] * z + m[14];
}

} // namespace

// ---- RenderQueue ---------------------------------------------------------------------

RenderQueue::RenderQueue() : _isCullEnabled(false), _isDepthEnabled(false), _isDepthWrite(GL_FALSE) {}

// The sign of the global order decides first, so a 3D command with order -1 lands in GLOBALZ_NEG
// and is drawn with the 2D state. Only at order 0 does the 3D flag count, and there transparency
// picks the list.
void RenderQueue::push(RenderCommand* command) {
    const float z = command->getGlobalOrder();
    if (z < 0) {
        _commands[GLOBALZ_NEG].push_back(command);
    } else if (z > 0) {
        _commands[GLOBALZ_POS].push_back(command);
    } else if (command->is3D()) {
        _commands[command->isTransparent() ? TRANSPARENT_3D : OPAQUE_3D].push_back(command);
    } else {
        _commands[GLOBALZ_ZERO].push_back(command);
    }
}

ssize_t RenderQueue::size() const {
    ssize_t total = 0;
    for (const auto& list : _commands) total += static_cast<ssize_t>(list.size());
    return total;
}

void RenderQueue::sort() {
    auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    // Far to near, so that blending sees what lies behind.
    std::sort(_commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(),
              [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
    std::sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), byGlobalOrder);
    std::sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), byGlobalOrder);
}

void RenderQueue::clear() {
    for (auto& list : _commands) list.clear();
}

void RenderQueue::realloc(size_t reserveSize) {
    for (auto& list : _commands) {
        list.clear();
        list.reserve(reserveSize);
    }
}

// Asks GL itself rather than the default block. The values sit in the queue object, so a group's
// queue can save and restore while the outer queue's values wait.
void RenderQueue::saveRenderState() {
    _isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    _isCullEnabled = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    TS_GL(glGetBooleanv(GL_DEPTH_WRITEMASK, &_isDepthWrite));
}

void RenderQueue::restoreRenderState() {
    setCullFaceGL(_isCullEnabled);
    setDepthTestGL(_isDepthEnabled);
    setDepthWriteGL(_isDepthWrite == GL_TRUE);
}

// ---- Renderer ------------------------------------------------------------------------

void Renderer::setGLFunctions(const RendererGLFunctions& functions) { s_glFunctions = functions; }

const RendererGLFunctions& Renderer::getGLFunctions() { return s_glFunctions; }

bool Renderer::supportsVAO() {
    // Creating, binding and deleting must all be available; mapBuffer is not asked for, as
    // uploadVertices() can do without it.
    const GL::StateCacheHooks& hooks = GL::getStateCacheHooks();
    return hooks.supportsShareableVAO != nullptr && hooks.supportsShareableVAO() &&
           hooks.bindVertexArray != nullptr && s_glFunctions.genVertexArrays != nullptr &&
           s_glFunctions.deleteVertexArrays != nullptr;
}

Renderer::Renderer()
    : _clearColor(0.0f, 0.0f, 0.0f, 1.0f),
      _commandGroupStack{0},
      _renderGroups(1),
      _lastMaterialID(0),
      _lastBatchedMeshCommand(nullptr),
      _verts(VBO_SIZE),
      _indices(INDEX_VBO_SIZE),
      _buffersVAO(0),
      _buffersVBO{0, 0},
      _filledVertex(0),
      _filledIndex(0),
      _quadVerts(VBO_SIZE),
      _quadIndices(INDEX_VBO_SIZE),
      _quadVAO(0),
      _quadbuffersVBO{0, 0},
      _numberQuads(0),
      _usesVAO(false),
      _glViewAssigned(false),
      _drawnBatches(0),
      _drawnVertices(0),
      _isRendering(false),
      _isDepthTestFor2D(false),
      _groupCommandManager(new (std::nothrow) GroupCommandManager()) {
    _queuedTriangleCommands.reserve(64);
}

Renderer::~Renderer() {
    _renderGroups.clear();
    TS_SAFE_RELEASE(_groupCommandManager);
    // Without initGLView no GL object was made, and the VAO functions may be null when _usesVAO is
    // false.
    if (_glViewAssigned) {
        TS_GL(glDeleteBuffers(2, _buffersVBO));
        TS_GL(glDeleteBuffers(2, _quadbuffersVBO));
        if (_usesVAO) {
            s_glFunctions.deleteVertexArrays(1, &_buffersVAO);
            s_glFunctions.deleteVertexArrays(1, &_quadVAO);
            GL::bindVAO(0);
        }
    }
}

void Renderer::initGLView() {
    // Two triangles per quad over its four vertices: quad 1 gives 4, 5, 6 and 7, 6, 5.
    // INDEX_VBO_SIZE has room for 98304 / 6 = 16384 quads, whose last vertex is 16383 * 4 + 3 =
    // 65535, the largest GLushort. These indices do not change afterwards, so setupBuffer()
    // uploads them once and they have to be filled before it runs.
    for (int i = 0; i < MAX_QUADS; ++i) {
        const GLushort base = static_cast<GLushort>(i * 4);
        GLushort* quad = &_quadIndices[i * 6];
        quad[0] = base + 0;
        quad[1] = base + 1;
        quad[2] = base + 2;
        quad[3] = base + 3;
        quad[4] = base + 2;
        quad[5] = base + 1;
    }
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer() {
    _usesVAO = supportsVAO();
    if (_usesVAO) {
        setupVBOAndVAO();
    } else {
        TS_GL(glGenBuffers(2, _buffersVBO));
        TS_GL(glGenBuffers(2, _quadbuffersVBO));
        setupVBO();
    }
}

void Renderer::setupVBOAndVAO() {
    struct Batch {
        GLuint* vao;
        GLuint* vbo;
        const void* vertices;
        const void* indices;
    } batches[2] = {{&_buffersVAO, _buffersVBO, _verts.data(), _indices.data()},
                    {&_quadVAO, _quadbuffersVBO, _quadVerts.data(), _quadIndices.data()}};
    for (Batch& batch : batches) {
        s_glFunctions.genVertexArrays(1, batch.vao);
        GL::bindVAO(*batch.vao);
        TS_GL(glGenBuffers(2, batch.vbo));
        TS_GL(glBindBuffer(GL_ARRAY_BUFFER, batch.vbo[0]));
        TS_GL(glBufferData(GL_ARRAY_BUFFER, VBO_SIZE * kVertexSize, batch.vertices, GL_DYNAMIC_DRAW));
        // Recorded in the VAO, so these bypass the state cache's attribute flags.
        TS_GL(glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION));
        TS_GL(glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR));
        TS_GL(glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD));
        setBatchAttribPointers();
        TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batch.vbo[1]));
        TS_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, INDEX_VBO_SIZE * sizeof(GLushort), batch.indices,
                           GL_STATIC_DRAW));
        // The element buffer binding belongs to the bound VAO, so the VAO is released first;
        // unbinding the buffer while the VAO is bound would strip the indices from it.
        GL::bindVAO(0);
        TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
        TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    }
}

// Without VAOs nothing remembers the attribute pointers per buffer, so only storage is set up here
// and uploadVertices() sets the pointers again for each batch.
void Renderer::setupVBO() {
    GL::bindVAO(0);
    const GLuint vertexBuffers[2] = {_buffersVBO[0], _quadbuffersVBO[0]};
    const V3F_C4B_T2F* vertexData[2] = {_verts.data(), _quadVerts.data()};
    const GLuint indexBuffers[2] = {_buffersVBO[1], _quadbuffersVBO[1]};
    const GLushort* indexData[2] = {_indices.data(), _quadIndices.data()};
    for (int i = 0; i < 2; ++i) {
        TS_GL(glBindBuffer(GL_ARRAY_BUFFER, vertexBuffers[i]));
        TS_GL(glBufferData(GL_ARRAY_BUFFER, VBO_SIZE * kVertexSize, vertexData[i], GL_DYNAMIC_DRAW));
        TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffers[i]));
        TS_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, INDEX_VBO_SIZE * sizeof(GLushort), indexData[i],
                           GL_STATIC_DRAW));
    }
    TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void Renderer::addCommand(RenderCommand* command) {
    TSASSERT(command != nullptr, "null render command");
    if (command == nullptr) return;
    _renderGroups[_commandGroupStack.back()].push(command);
}

void Renderer::pushGroup(int renderQueueID) {
    if (renderQueueID < 0 || renderQueueID >= static_cast<int>(_renderGroups.size())) {
        log("Renderer: no render queue %d", renderQueueID);
        return;
    }
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup() {
    // The main queue stays at the bottom.
    if (_commandGroupStack.size() > 1) _commandGroupStack.pop_back();
}

bool Renderer::closeOpenGroups() {
    if (_commandGroupStack.size() == 1) return false;
    _commandGroupStack.resize(1);
    return true;
}

bool Renderer::isGroupOpen(int renderQueueID) const {
    return renderQueueID > 0 &&
           std::find(_commandGroupStack.begin(), _commandGroupStack.end(), renderQueueID) != _commandGroupStack.end();
}

int Renderer::createRenderQueue() {
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

void Renderer::render() {
    _isRendering = true;
    _groupsDrawing.clear();
    if (_glViewAssigned) {
        // All queues are sorted up front, since groups are walked in the middle of the walk of
        // queue 0.
        for (RenderQueue& queue : _renderGroups) queue.sort();
        visitRenderQueue(_renderGroups[0]);
    }
    // Runs even when nothing was drawn: the queues hold raw pointers that the owners need to keep
    // alive for this frame only, and they would otherwise pile up.
    clean();
    _isRendering = false;
}

void Renderer::clean() {
    for (RenderQueue& queue : _renderGroups) queue.clear();
    _queuedTriangleCommands.clear();
    _queuedQuadCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _numberQuads = 0;
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::clear() {
    // glClear writes depth only through an open depth mask; the mask is closed again afterwards,
    // and that final state is the one recorded.
    TS_GL(glDepthMask(GL_TRUE));
    TS_GL(glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a));
    TS_GL(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    setDepthWriteGL(false);
}

void Renderer::setDepthTest(bool enable) {
    if (enable) {
        TS_GL(glClearDepthf(1.0f));
        TS_GL(glEnable(GL_DEPTH_TEST));
        // With GL_LEQUAL a later 2D draw at equal depth still passes. It is not GL_LESS, the
        // block's default, so it is recorded for restore() to see.
        TS_GL(glDepthFunc(GL_LEQUAL));
        if (RenderState::StateBlock* block = defaultBlock()) {
            block->setDepthTest(true);
            block->setDepthFunction(GL_LEQUAL);
        }
    } else {
        setDepthTestGL(false);
    }
    // Read by set2DState(), so that the 2D lists get the same choice back after a 3D list changed
    // the switches.
    _isDepthTestFor2D = enable;
}

void Renderer::set2DState() {
    setDepthTestGL(_isDepthTestFor2D);
    setDepthWriteGL(_isDepthTestFor2D);
    setBlendGL(true);
    setCullFaceGL(false);
}

void Renderer::visitRenderQueue(RenderQueue& queue) {
    queue.saveRenderState();
    struct Pass {
        RenderQueue::QUEUE_GROUP group;
        int mode;  // 0: 2D, 1: opaque 3D, 2: transparent 3D
    };
    // This array is the drawing order: 3D lies between negative orders and the 2D commands of
    // order zero, and opaque comes before transparent so that the depth it wrote hides what is
    // behind.
    static const Pass kPasses[] = {
        {RenderQueue::GLOBALZ_NEG, 0},  {RenderQueue::OPAQUE_3D, 1},   {RenderQueue::TRANSPARENT_3D, 2},
        {RenderQueue::GLOBALZ_ZERO, 0}, {RenderQueue::GLOBALZ_POS, 0},
    };
    static_assert(sizeof(kPasses) / sizeof(kPasses[0]) == RenderQueue::QUEUE_COUNT, "one pass per list");
    for (const Pass& pass : kPasses) {
        // Walked by index: a custom command's callback may still add to the list.
        const std::vector<RenderCommand*>& list = queue.getSubQueue(pass.group);
        if (list.empty()) continue;
        if (pass.mode == 0) {
            set2DState();
        } else {
            // Opaque draws write depth without blending; transparent ones blend and are tested
            // against that depth but do not write it, so they do not hide one another.
            setDepthTestGL(true);
            setDepthWriteGL(pass.mode == 1);
            setBlendGL(pass.mode == 2);
            setCullFaceGL(true);
        }
        // The size is read anew on each step, so a command added to this list by a callback is
        // still drawn, after the sorted ones.
        for (size_t i = 0; i < list.size(); ++i) processRenderCommand(list[i]);
        // Batched work has to go out while this list's GL state is still set.
        flush();
    }
    queue.restoreRenderState();
}

void Renderer::processRenderCommand(RenderCommand* command) {
    switch (command->getType()) {
    case RenderCommand::Type::QUAD_COMMAND:
        processQuadCommand(static_cast<QuadCommand*>(command));
        break;
    case RenderCommand::Type::TRIANGLES_COMMAND:
        processTrianglesCommand(static_cast<TrianglesCommand*>(command));
        break;
    case RenderCommand::Type::CUSTOM_COMMAND:
        // A command that runs its own drawing must not overtake the batched draws queued before
        // it.
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH_COMMAND:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::PRIMITIVE_COMMAND:
        flush();
        static_cast<PrimitiveCommand*>(command)->execute();
        break;
    case RenderCommand::Type::GROUP_COMMAND: {
        flush();
        const int id = static_cast<GroupCommand*>(command)->getRenderQueueID();
        if (id <= 0 || id >= static_cast<int>(_renderGroups.size())) break;
        // A group begun again before its end (a render texture's second begin) is queued
        // inside its own queue: walking it again would never end.
        if (std::find(_groupsDrawing.begin(), _groupsDrawing.end(), id) != _groupsDrawing.end()) {
            log("Renderer: group %d is queued inside itself (begun again before its end): drawn once", id);
            break;
        }
        // The id is held only while its queue is being walked, so the same group queued twice in a
        // row is drawn twice; a queue nested in itself would also overwrite its saved GL state.
        _groupsDrawing.push_back(id);
        visitRenderQueue(_renderGroups[id]);
        _groupsDrawing.pop_back();
        break;
    }
    case RenderCommand::Type::MESH_COMMAND:
        processMeshCommand(static_cast<MeshCommand*>(command));
        break;
    default:
        break;
    }
}

void Renderer::processQuadCommand(QuadCommand* command) {
    endMeshBatch();
    // Triangles queued earlier have to be drawn before these quads. The id is zeroed so that the
    // quads apply their material even when it equals that of the triangles.
    if (_filledIndex > 0) {
        drawBatchedTriangles();
        _lastMaterialID = 0;
    }
    const ssize_t quadCount = command->getQuadCount();
    if (quadCount <= 0) return;
    if (command->getQuads() == nullptr) {
        log("Renderer: quad command with %lld quads and no quad data, not drawn", static_cast<long long>(quadCount));
        return;
    }
    // Skip-batching commands are drawn alone, with a draw before and after. A command that does
    // not fit starts on an empty batch: with a capacity of 16384 quads, one of 20000 is filled as
    // 16384, drawn, and continues with 3616.
    if (command->isSkipBatching() || (quadCount + _numberQuads) * 4 > VBO_SIZE) drawBatchedQuads();
    // A command larger than the whole batch goes out in batch-sized pieces; quads
    // are independent, so the pieces draw exactly what one call would.
    ssize_t first = 0;
    while (first < quadCount) {
        const ssize_t room = MAX_QUADS - _numberQuads;
        if (room == 0) {
            drawBatchedQuads();
            continue;
        }
        const ssize_t count = std::min(quadCount - first, room);
        // Queue entry and quad count grow together, because drawBatchedQuads() returns early when
        // either is empty and the loop would then never find room.
        _queuedQuadCommands.push_back(QueuedQuads{command, static_cast<int>(count)});
        fillQuads(command, first, count);
        first += count;
    }
    if (command->isSkipBatching()) drawBatchedQuads();
}

void Renderer::processTrianglesCommand(TrianglesCommand* command) {
    endMeshBatch();
    if (_numberQuads > 0) {
        drawBatchedQuads();
        _lastMaterialID = 0;
    }
    const ssize_t vertCount = command->getVertexCount();
    const ssize_t indexCount = command->getIndexCount();
    if (vertCount <= 0 || indexCount <= 0) return;
    if (command->getVertices() == nullptr || command->getIndices() == nullptr) {
        log("Renderer: triangles command without vertex or index data, not drawn");
        return;
    }
    if (vertCount > VBO_SIZE || indexCount > INDEX_VBO_SIZE) {
        // Its indices may reach any of its vertices, so it cannot be cut into batches.
        log("Renderer: triangles command of %lld vertices and %lld indices exceeds the batch (%d, %d), not drawn",
            static_cast<long long>(vertCount), static_cast<long long>(indexCount), VBO_SIZE, INDEX_VBO_SIZE);
        return;
    }
    if (command->isSkipBatching() || vertCount + _filledVertex > VBO_SIZE ||
        indexCount + _filledIndex > INDEX_VBO_SIZE) {
        drawBatchedTriangles();
    }
    _queuedTriangleCommands.push_back(command);
    fillVerticesAndIndices(command);
    if (command->isSkipBatching()) drawBatchedTriangles();
}

void Renderer::processMeshCommand(MeshCommand* command) {
    // flush2D() and not flush(), which would close the mesh batch this command may join.
    flush2D();
    // For meshes with materials A, A, B the calls are preBatchDraw and two batchDraw for A, then
    // endMeshBatch() with postBatchDraw on the first A, then preBatchDraw and batchDraw for B. B
    // stays open until a flush or another command closes it.
    if (!command->isSkipBatching() && _lastBatchedMeshCommand != nullptr &&
        _lastBatchedMeshCommand->getMaterialID() == command->getMaterialID()) {
        command->batchDraw();
        return;
    }
    endMeshBatch();
    if (command->isSkipBatching()) {
        command->execute();
    } else {
        command->preBatchDraw();
        command->batchDraw();
        _lastBatchedMeshCommand = command;
    }
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand* command) {
    const ssize_t vertCount = command->getVertexCount();
    const ssize_t indexCount = command->getIndexCount();
    V3F_C4B_T2F* out = &_verts[_filledVertex];
    std::memcpy(static_cast<void*>(out), command->getVertices(), vertCount * sizeof(V3F_C4B_T2F));
    const Mat4& mv = command->getModelView();
    // Transforming here lets commands with different model views share one draw call.
    for (ssize_t i = 0; i < vertCount; ++i) transformPosition(mv, &out[i].vertices);
    const unsigned short* indices = command->getIndices();
    GLushort* outIndices = &_indices[_filledIndex];
    // Indices count from the command's own first vertex and are shifted to its place in the batch:
    // with 4 vertices filled, index 2 becomes 6.
    for (ssize_t i = 0; i < indexCount; ++i) outIndices[i] = static_cast<GLushort>(_filledVertex + indices[i]);
    _filledVertex += static_cast<int>(vertCount);
    _filledIndex += static_cast<int>(indexCount);
}

// No indices are written, as the fixed pattern from initGLView fits whatever quads lie in the
// batch.
void Renderer::fillQuads(const QuadCommand* command, ssize_t first, ssize_t count) {
    V3F_C4B_T2F* out = &_quadVerts[_numberQuads * 4];
    // Plain vertex data: a quad is four vertices back to back.
    std::memcpy(static_cast<void*>(out), command->getQuads() + first, count * sizeof(V3F_C4B_T2F_Quad));
    const Mat4& mv = command->getModelView();
    for (ssize_t i = 0; i < count * 4; ++i) transformPosition(mv, &out[i].vertices);
    _numberQuads += static_cast<int>(count);
}

void Renderer::uploadVertices(GLuint vao, GLuint vbo, const V3F_C4B_T2F* vertices, int count) {
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * kVertexSize;
    if (_usesVAO) {
        GL::bindVAO(vao);
        TS_GL(glBindBuffer(GL_ARRAY_BUFFER, vbo));
        // Orphaned first, so the driver need not wait for the previous frame's draw.
        TS_GL(glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW));
        // Mapping is optional and may fail; then glBufferSubData fills the storage allocated
        // above.
        void* mapped = s_glFunctions.mapBuffer != nullptr ? s_glFunctions.mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES)
                                                          : nullptr;
        if (mapped != nullptr) {
            std::memcpy(mapped, vertices, bytes);
            s_glFunctions.unmapBuffer(GL_ARRAY_BUFFER);
        } else {
            TS_GL(glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices));
        }
        TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
    } else {
        TS_GL(glBindBuffer(GL_ARRAY_BUFFER, vbo));
        TS_GL(glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_DYNAMIC_DRAW));
        // The attribute pointers capture the array buffer bound at this moment, so the bind above
        // has to come first.
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setBatchAttribPointers();
    }
}

void Renderer::unbindBatch() {
    if (_usesVAO) {
        GL::bindVAO(0);
    } else {
        TS_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
        TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    }
}

void Renderer::drawRun(ssize_t indexCount, ssize_t startIndex) {
    // GL wants a byte offset: start index 12 is byte 24 with two-byte indices.
    TS_GL(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                         reinterpret_cast<GLvoid*>(startIndex * sizeof(GLushort))));
    _drawnBatches++;
    _drawnVertices += indexCount;
}

void Renderer::drawBatchedTriangles() {
    if (_filledVertex <= 0 || _filledIndex <= 0 || _queuedTriangleCommands.empty()) return;
    uploadVertices(_buffersVAO, _buffersVBO[0], _verts.data(), _filledVertex);
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]));
    TS_GL(glBufferData(GL_ELEMENT_ARRAY_BUFFER, _filledIndex * sizeof(GLushort), _indices.data(), GL_STATIC_DRAW));

    ssize_t pending = 0;
    ssize_t start = 0;
    uint32_t previousID = _lastMaterialID;
    // Take ids 5, 5, 7 with 6, 6, 12 indices and a last id of 0: material 5 is applied and 12
    // indices gather, id 7 draws them from index 0 and applies its material, and the draw after
    // the loop takes 12 more from index 12. Drawing has to come before useMaterial(), which would
    // otherwise change the look of the pending indices.
    for (TrianglesCommand* command : _queuedTriangleCommands) {
        const uint32_t id = command->getMaterialID();
        if (id == MATERIAL_ID_DO_NOT_BATCH || id != previousID) {
            if (pending > 0) {
                drawRun(pending, start);
                start += pending;
                pending = 0;
            }
            command->useMaterial();
            _lastMaterialID = id;
        }
        pending += command->getIndexCount();
        previousID = id;
    }
    if (pending > 0) drawRun(pending, start);
    unbindBatch();
    _queuedTriangleCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
}

void Renderer::drawBatchedQuads() {
    if (_numberQuads <= 0 || _queuedQuadCommands.empty()) return;
    uploadVertices(_quadVAO, _quadbuffersVBO[0], _quadVerts.data(), _numberQuads * 4);
    TS_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadbuffersVBO[1]));

    ssize_t pending = 0;
    ssize_t start = 0;
    for (const QueuedQuads& queued : _queuedQuadCommands) {
        const uint32_t id = queued.command->getMaterialID();
        if (id == MATERIAL_ID_DO_NOT_BATCH || id != _lastMaterialID) {
            if (pending > 0) {
                drawRun(pending, start);
                start += pending;
                pending = 0;
            }
            _lastMaterialID = id;
            queued.command->useMaterial();
        }
        // Uses the queued count and not the command's own, as a large command may be spread over
        // several batches.
        pending += static_cast<ssize_t>(queued.quadCount) * 6;
    }
    if (pending > 0) drawRun(pending, start);
    unbindBatch();
    _queuedQuadCommands.clear();
    _numberQuads = 0;
}

void Renderer::endMeshBatch() {
    if (_lastBatchedMeshCommand != nullptr) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

// At most one of the two batches holds data, so their order here does not matter. Zeroing the id
// after a draw makes the next 2D batch apply its material again, as whatever runs next may change
// GL state.
void Renderer::flush2D() {
    if (_numberQuads > 0) {
        drawBatchedQuads();
        _lastMaterialID = 0;
    }
    if (_filledIndex > 0) {
        drawBatchedTriangles();
        _lastMaterialID = 0;
    }
}

void Renderer::flush() {
    flush2D();
    endMeshBatch();
}

// Culls against the screen only for the scene's default camera; other cameras may look
// anywhere, so everything counts as visible to them.
bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
    const RenderCamera* camera = RenderCamera::getVisiting();
    if (camera == nullptr || !camera->culls()) return true;
    EngineServices* director = EngineServices::getInstance();

    Rect visible(director->getVisibleOrigin(), director->getVisibleSize());

    const float hx = size.width / 2;
    const float hy = size.height / 2;
    Vec3 centre;
    transform.transformVector(hx, hy, 0, 1, &centre);
    const Vec2 projected = camera->projectGL(centre);

    const float* m = transform.m;
    // Half the width and height of the transformed box, taken as the larger reach of its two
    // diagonals on each axis. A 100 by 50 node turned by 90 degrees has m[0] = 0, m[4] = -1, m[1]
    // = 1, m[5] = 0, which gives 25 across and 50 up.
    const float wshw = std::max(std::fabs(hx * m[0] + hy * m[4]), std::fabs(hx * m[0] - hy * m[4]));
    const float wshh = std::max(std::fabs(hx * m[1] + hy * m[5]), std::fabs(hx * m[1] - hy * m[5]));

    // Growing the screen by the half extents lets one point test stand for a box test: with 25
    // across, a centre 20 left of the edge still counts as visible, one 30 left does not.
    visible.origin.x -= wshw;
    visible.origin.y -= wshh;
    visible.size.width += 2 * wshw;
    visible.size.height += 2 * wshh;
    return visible.containsPoint(projected);
}

} // namespace tessera
