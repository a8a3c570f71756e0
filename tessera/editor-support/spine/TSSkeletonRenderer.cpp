/*
 * Loads a skeleton with its texture atlas and draws it as a scene node. Draw queues a command
 * whose callback walks the slots in draw order, computes each attachment's vertices into a scratch
 * buffer and copies them to a polygon batch, which is flushed whenever the blend mode changes. The
 * same scratch buffer serves the bounding box, so its contents last until the next attachment is
 * computed. The base update moves the skeleton's clock; posing is left to subclasses or to the
 * setup pose calls.
 */
#include "tessera/editor-support/spine/TSSkeletonRenderer.h"

#include <algorithm>
#include <cfloat>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/editor-support/spine/TSPolygonBatch.h"
#include "tessera/editor-support/spine/TSSpineTessera.h"
#include "tessera/editor-support/spine/runtime/TSSkeletal.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSDrawingPrimitives.h"

namespace sk = tessera::skeletal;

namespace spine {

namespace {
// In vertices, with three times as many indices: 2000 vertices hold 500 four-cornered regions,
// whose 3000 indices stay within the 6000 available.
constexpr int kSkeletonRendererBatchCapacity = 2000;
// Room for 500 x, y pairs at the start; computeWorldVertices enlarges the buffer for bigger
// attachments.
constexpr int kSkeletonRendererScratchFloats = 1000;
} // namespace

SkeletonRenderer::SkeletonRenderer() = default;

SkeletonRenderer* SkeletonRenderer::createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                   float scale) {
    SkeletonRenderer* node = new (std::nothrow) SkeletonRenderer();
    if (node != nullptr && node->initWithFile(skeletonDataFile, atlasFile, scale)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// On failure the parts already made stay in the fields, and createWithFile deletes the node, whose
// destructor disposes of them.
bool SkeletonRenderer::initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale) {
    std::string error;
    _atlas = createAtlasWithTextures(atlasFile, &error);
    if (_atlas == nullptr) {
        tessera::log("spine: %s", error.c_str());
        return false;
    }
    sk::SkeletonJson* json = sk::createSkeletonJson(_atlas);
    // Set before reading, because the reader applies it while it builds the data.
    json->scale = scale;
    sk::SkeletonData* data = sk::readSkeletonDataFile(json, skeletonDataFile.c_str());
    if (data == nullptr) {
        // The message lives in the reader, so it is logged before the reader is disposed of.
        tessera::log("spine: %s: %s", skeletonDataFile.c_str(), json->error.c_str());
        sk::disposeSkeletonJson(json);
        return false;
    }
    sk::disposeSkeletonJson(json);
    _skeleton = sk::createSkeleton(data);
    _ownsSkeletonData = true;
    // Virtual: the animation subclass builds its state from the skeleton here, so this must come
    // after the skeleton is created.
    initialize();
    return _batch != nullptr && _worldVertices != nullptr;
}

// Reports no failure itself; initWithFile checks the buffer and the batch afterwards.
void SkeletonRenderer::initialize() {
    _worldVertices = static_cast<float*>(TS_SKELETAL_MALLOC(sizeof(float) * kSkeletonRendererScratchFloats));
    _worldVerticesCapacity = _worldVertices != nullptr ? kSkeletonRendererScratchFloats : 0;
    _batch = PolygonBatch::create(kSkeletonRendererBatchCapacity);
    // The batch arrives autoreleased; this reference keeps it for the node's life and is released
    // in the destructor.
    if (_batch != nullptr) _batch->retain();
    _blendFunc = tessera::BlendFunc::ALPHA_PREMULTIPLIED;
    setOpacityModifyRGB(true);
    setGLProgramState(tessera::GLProgramState::getOrCreateWithGLProgramName(
        tessera::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
}

SkeletonRenderer::~SkeletonRenderer() {
    if (_ownsSkeletonData && _skeleton != nullptr) sk::disposeSkeletonData(_skeleton->data);
    if (_atlas != nullptr) sk::disposeAtlas(_atlas);
    sk::disposeSkeleton(_skeleton);
    if (_batch != nullptr) _batch->release();
    sk::runtimeFree(_worldVertices);
}

// The argument is scaled by value, so a subclass that also needs scaled time must multiply its own
// dt.
void SkeletonRenderer::update(float dt) { sk::updateSkeletonClock(_skeleton, dt * _timeScale); }

void SkeletonRenderer::draw(tessera::Renderer* renderer, const tessera::Mat4& transform, uint32_t flags) {
    _drawCommand.init(_globalZOrder, transform, flags);
    // The callback runs later, when the renderer reaches the command, so the transform is captured
    // by value rather than by the caller's reference.
    _drawCommand.func = [this, transform, flags]() { drawSkeleton(transform, flags); };
    renderer->addCommand(&_drawCommand);
}

// Follows attachment to atlas region to page to texture. Null when the attachment has no region or
// the region no page; drawSkeleton then skips the slot.
tessera::Texture2D* SkeletonRenderer::getTexture(const sk::Attachment* attachment) {
    const auto* region = static_cast<const sk::AtlasRegion*>(attachment->rendererObject);
    if (region == nullptr || region->page == nullptr) return nullptr;
    return static_cast<tessera::Texture2D*>(region->page->rendererObject);
}

// Fills the scratch buffer and returns the number of floats written, two per vertex. Zero means
// nothing to draw: no attachment, a bounding box, an unknown type or no memory.
int SkeletonRenderer::computeWorldVertices(const sk::Slot* slot) {
    const sk::Attachment* attachment = slot->attachment;
    if (attachment == nullptr || attachment->type == sk::ATTACHMENT_BOUNDING_BOX) return 0;
    const int length = attachment->worldVerticesLength();
    if (length > _worldVerticesCapacity) {
        // Grows to the largest attachment met; kept for the node's life.
        auto* grown = static_cast<float*>(TS_SKELETAL_MALLOC(sizeof(float) * size_t(length)));
        // The new block is obtained before the old one is freed, so a failure leaves a usable
        // buffer. Old contents are not copied, since the calls below overwrite them.
        if (grown == nullptr) return 0;
        sk::runtimeFree(_worldVertices);
        _worldVertices = grown;
        _worldVerticesCapacity = length;
    }
    switch (attachment->type) {
    case sk::ATTACHMENT_REGION: sk::computeRegionWorldVertices(attachment, slot->bone, _worldVertices); break;
    case sk::ATTACHMENT_MESH: sk::computeMeshWorldVertices(attachment, slot, _worldVertices); break;
    case sk::ATTACHMENT_SKINNED_MESH: sk::computeSkinnedMeshWorldVertices(attachment, slot, _worldVertices); break;
    default: return 0;
    }
    return length;
}

namespace {
// Two triangles over a region's corners 0 to 3, sharing the diagonal from 0 to 2.
const uint16_t kSkeletonRendererQuadTriangles[6] = {0, 1, 2, 2, 3, 0};
} // namespace

// Batches merge only neighbouring slots with the same texture and blend mode. Slots are not
// regrouped, as that would change which one covers another.
void SkeletonRenderer::drawSkeleton(const tessera::Mat4& transform, uint32_t) {
    // Vertices are queued in skeleton space; the program applies the node's transform, so it has
    // to be set before the first flush.
    getGLProgramState()->apply(transform);
    const tessera::Color3B& color = getDisplayedColor();
    // The node's displayed colour and opacity go into the skeleton as 0 to 1 factors, and are
    // multiplied into every vertex colour below.
    _skeleton->r = color.r / 255.0f;
    _skeleton->g = color.g / 255.0f;
    _skeleton->b = color.b / 255.0f;
    _skeleton->a = getDisplayedOpacity() / 255.0f;

    // No slot mode is expected to equal -1, so the first drawn slot sets its blend function
    // instead of inheriting whatever was active.
    int mode = -1;
    for (sk::Slot* slot : _skeleton->drawOrder) {
        const sk::Attachment* attachment = slot->attachment;
        const int length = attachment != nullptr ? computeWorldVertices(slot) : 0;
        if (length == 0) continue;
        tessera::Texture2D* texture = getTexture(attachment);
        if (texture == nullptr) continue;
        const bool region = attachment->type == sk::ATTACHMENT_REGION;
        const uint16_t* triangles = region ? kSkeletonRendererQuadTriangles : attachment->triangles.data();
        const int trianglesCount = region ? 6 : int(attachment->triangles.size());
        // Checked before the blend mode, so an attachment that cannot fit causes no flush or state
        // change. The add call is made for its log line and leaves the queue untouched.
        if (length / 2 > _batch->getCapacity() || trianglesCount > _batch->getCapacity() * 3) {
            _batch->add(texture, _worldVertices, attachment->uvs.data(), length, triangles, trianglesCount,
                        tessera::Color4B());  // refused with its log line
            continue;
        }
        if (slot->data->blendMode != mode) {
            // Queued triangles belong to the old mode and must be drawn before the blend function
            // changes.
            _batch->flush();
            mode = slot->data->blendMode;
            switch (mode) {
            case sk::BLEND_ADDITIVE:
                // Premultiplied colours already contain their alpha; multiplying by source alpha
                // again would darken them.
                tessera::GL::blendFunc(_premultipliedAlpha ? GL_ONE : GL_SRC_ALPHA, GL_ONE);
                break;
            case sk::BLEND_MULTIPLY: tessera::GL::blendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA); break;
            case sk::BLEND_SCREEN: tessera::GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR); break;
            // Normal slots use the node's own blend function. Changing the premultiplied setting
            // does not change that function, so the two have to be set to match.
            default: tessera::GL::blendFunc(_blendFunc.src, _blendFunc.dst); break;
            }
        }
        const float alpha = _skeleton->a * slot->a * attachment->a * 255;
        // Cut to a whole number so the colour uses the same value as the alpha byte. With white at
        // slot alpha 0.5, alpha is 127.5 and the vertex becomes (127, 127, 127, 127)
        // premultiplied, or (255, 255, 255, 127) otherwise.
        const float multiplier = _premultipliedAlpha ? float(int(alpha)) : 255;
        const tessera::Color4B vertexColor(
            uint8_t(attachment->r * _skeleton->r * slot->r * multiplier),
            uint8_t(attachment->g * _skeleton->g * slot->g * multiplier),
            uint8_t(attachment->b * _skeleton->b * slot->b * multiplier), uint8_t(alpha));
        _batch->add(texture, _worldVertices, attachment->uvs.data(), length, triangles, trianglesCount, vertexColor);
    }
    // Draws the last run of slots, and must come before the debug shapes so that they appear on
    // top.
    _batch->flush();

    if (!_debugSlots && !_debugBones) return;
    tessera::EngineServices* director = tessera::EngineServices::getInstance();
    director->pushMatrix(tessera::MatrixStackType::MODELVIEW);
    // The debug primitives take their transform from the matrix stack, not from the program state
    // applied above. The matching pop at the end restores the stack for other nodes.
    director->loadMatrix(tessera::MatrixStackType::MODELVIEW, transform);
    if (_debugSlots) {
        tessera::DrawPrimitives::drawColor4B(0, 0, 255, 255);
        glLineWidth(1);
        for (sk::Slot* slot : _skeleton->drawOrder) {
            const sk::Attachment* attachment = slot->attachment;
            if (attachment == nullptr || attachment->type != sk::ATTACHMENT_REGION) continue;
            // Outlines are computed again into a local array, because the scratch buffer holds
            // just the last attachment computed.
            float corners[8];
            sk::computeRegionWorldVertices(attachment, slot->bone, corners);
            const tessera::Vec2 points[4] = {{corners[0], corners[1]}, {corners[2], corners[3]},
                                             {corners[4], corners[5]}, {corners[6], corners[7]}};
            tessera::DrawPrimitives::drawPoly(points, 4, true);
        }
    }
    if (_debugBones) {
        glLineWidth(2);
        tessera::DrawPrimitives::drawColor4B(255, 0, 0, 255);
        for (const sk::Bone* bone : _skeleton->bones) {
            // The bone's tip: its length along the bone's own x axis, taken to world space. Length
            // 50, unrotated (m00 1, m10 0), at (10, 20) ends at (60, 20).
            const float x = bone->data->length * bone->m00 + bone->worldX;
            const float y = bone->data->length * bone->m10 + bone->worldY;
            tessera::DrawPrimitives::drawLine(tessera::Vec2(bone->worldX, bone->worldY), tessera::Vec2(x, y));
        }
        tessera::DrawPrimitives::setPointSize(4);
        // Joints are drawn in a second pass so the lines do not cover them; the first bone is
        // blue, the others green.
        for (size_t i = 0; i < _skeleton->bones.size(); ++i) {
            const sk::Bone* bone = _skeleton->bones[i];
            if (i == 0) {
                tessera::DrawPrimitives::drawColor4B(0, 0, 255, 255);
            } else {
                tessera::DrawPrimitives::drawColor4B(0, 255, 0, 255);
            }
            tessera::DrawPrimitives::drawPoint(tessera::Vec2(bone->worldX, bone->worldY));
        }
    }
    director->popMatrix(tessera::MatrixStackType::MODELVIEW);
}

// Measured from the current pose, so it changes as the skeleton moves. It covers all slots with
// vertices, takes in the node's scale and position, and leaves out its rotation.
tessera::Rect SkeletonRenderer::getBoundingBox() const {
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    const float scaleX = getScaleX(), scaleY = getScaleY();
    // Computing vertices writes to the scratch buffer and may enlarge it, which a const method
    // could not otherwise do.
    auto* self = const_cast<SkeletonRenderer*>(this);
    for (sk::Slot* slot : _skeleton->slots) {
        const int length = slot->attachment != nullptr ? self->computeWorldVertices(slot) : 0;
        for (int i = 0; i + 1 < length; i += 2) {
            // Scaled before comparing, so a negative scale still gives ordered limits. For x from
            // -10 to 30, scale 2 and position 100, the box starts at 80 and is 80 wide.
            const float x = _worldVertices[i] * scaleX, y = _worldVertices[i + 1] * scaleY;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    const tessera::Vec2& position = getPosition();
    return tessera::Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

void SkeletonRenderer::onEnter() {
    Node::onEnter();
    // Updates run while the node is in a running scene; onExit stops them, so an animation pauses
    // when its node is taken out.
    scheduleUpdate();
}

void SkeletonRenderer::onExit() {
    Node::onExit();
    unscheduleUpdate();
}

void SkeletonRenderer::setToSetupPose() { sk::setToSetupPose(_skeleton); }
void SkeletonRenderer::setBonesToSetupPose() { sk::setBonesToSetupPose(_skeleton); }
void SkeletonRenderer::setSlotsToSetupPose() { sk::setSlotsToSetupPose(_skeleton); }

// An empty name is passed on as null, in both overloads, rather than looked up as a skin's name.
bool SkeletonRenderer::setSkin(const std::string& skinName) {
    return sk::setSkinByName(_skeleton, skinName.empty() ? nullptr : skinName.c_str());
}

bool SkeletonRenderer::setSkin(const char* skinName) {
    return sk::setSkinByName(_skeleton, skinName == nullptr || skinName[0] == '\0' ? nullptr : skinName);
}

void SkeletonRenderer::setBlendFunc(const tessera::BlendFunc& blendFunc) { _blendFunc = blendFunc; }
const tessera::BlendFunc& SkeletonRenderer::getBlendFunc() const { return _blendFunc; }
// Takes effect at the next draw, where it selects the vertex colour multiplier and the additive
// source factor.
void SkeletonRenderer::setOpacityModifyRGB(bool value) { _premultipliedAlpha = value; }
bool SkeletonRenderer::isOpacityModifyRGB() const { return _premultipliedAlpha; }

} // namespace spine
