/*
 * Places a bone's image in armature space and draws it. setSkinData builds the image's local
 * matrix, updateArmatureTransform combines it with the bone's matrix into _transform,
 * updateTransform computes the corners of _quad from that, and draw hands the same quad to the
 * renderer. After a bone moves, updateArmatureTransform must therefore run before updateTransform,
 * or the corners keep their old place. World transforms put the matrix of the bone's armature in
 * front of _transform.
 */
#include "tessera/editor-support/armature/TSSkin.h"

#include <algorithm>

#include "tessera/core/TSLog.h"
#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSBone.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace studio {

namespace {
constexpr float kSkinRadiansToDegrees = 57.29578f;
} // namespace

Skin* Skin::create()
{
    auto* skin = new Skin();
    if (!skin->init()) {
        delete skin;
        return nullptr;
    }
    return tessera::autoreleased(skin);
}

Skin* Skin::create(const std::string& fileName)
{
    auto* skin = new Skin();
    if (!skin->initWithFile(fileName)) {
        delete skin;
        return nullptr;
    }
    return tessera::autoreleased(skin);
}

Skin* Skin::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    auto* skin = new Skin();
    if (!skin->initWithSpriteFrameName(spriteFrameName)) {
        delete skin;
        return nullptr;
    }
    return tessera::autoreleased(skin);
}

bool Skin::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    tessera::SpriteFrame* frame = tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    const bool ok = frame != nullptr && initWithSpriteFrame(frame);
    _displayName = spriteFrameName;
    if (frame == nullptr) tessera::log("Skin: no sprite frame \"%s\"", spriteFrameName.c_str());
    return ok;
}

bool Skin::initWithFile(const std::string& fileName)
{
    const bool ok = tessera::Sprite::initWithFile(fileName);
    _displayName = fileName;
    return ok;
}

void Skin::setSkinData(const BaseData& data)
{
    _skinData.copy(&data);
    setScaleX(_skinData.scaleX);
    setScaleY(_skinData.scaleY);
    setRotationSkewX(_skinData.skewX * kSkinRadiansToDegrees);
    // The Y skew changes sign: skewX 0.5 and skewY -0.5 both become about 28.65 degrees, an even
    // rotation.
    setRotationSkewY(_skinData.skewY * -kSkinRadiansToDegrees);
    setPosition(tessera::Vec2(_skinData.x, _skinData.y));
    // Read after the setters so that it includes their values, and kept apart from _transform,
    // which is overwritten with the product: each later bone move starts again from this matrix.
    _skinTransform = tessera::Node::getNodeToParentTransform();
    updateArmatureTransform();
}

// Stores the pointer only; _transform stays as it was until updateArmatureTransform runs.
void Skin::setBone(Bone* bone) { _bone = bone; }

const Armature* Skin::armature() const { return _bone != nullptr ? _bone->getArmature() : nullptr; }

void Skin::updateArmatureTransform()
{
    if (_bone == nullptr) return;
    // The cached node-to-parent transform now maps the image into armature space.
    _transform = tessera::TransformConcat(_bone->getNodeToArmatureTransform(), _skinTransform);
}

void Skin::updateTransform()
{
    if (!isVisible()) {
        // A hidden skin collapses to a single point but still takes its slot in the atlas below.
        _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = tessera::Vec3(0, 0, 0);
    } else {
        const tessera::Mat4& m = _transform;
        const tessera::Size size = _rect.size;
        float x1 = _offsetPosition.x;
        float y1 = _offsetPosition.y;
        float x2 = x1 + size.width;
        float y2 = y1 + size.height;
        // Flipping swaps corner positions and leaves texture coordinates alone: with offset 0 and
        // width 10, x1 becomes 10 and x2 becomes 0, so the left corners land on the right.
        if (_flippedX) std::swap(x1, x2);
        if (_flippedY) std::swap(y1, y2);
        const float z = _positionZ;
        auto place = [&m, z](float u, float v) {
            return tessera::Vec3(u * m.m[0] + v * m.m[4] + m.m[12], u * m.m[1] + v * m.m[5] + m.m[13], z);
        };
        _quad.bl.vertices = place(x1, y1);
        _quad.br.vertices = place(x2, y1);
        _quad.tl.vertices = place(x1, y2);
        _quad.tr.vertices = place(x2, y2);
    }
    if (_textureAtlas != nullptr) {
        // Appended: an atlas that is full grows first, never written past.
        const ssize_t index = _textureAtlas->getTotalQuads();
        // Capacity doubles with a floor of 4, so 0 grows to 4 and 10 to 20.
        if (index >= _textureAtlas->getCapacity() &&
            !_textureAtlas->resizeCapacity(std::max<ssize_t>(4, _textureAtlas->getCapacity() * 2))) {
            tessera::log("Skin: the atlas cannot grow past %zd quads; the skin is not added", index);
            return;
        }
        _textureAtlas->updateQuad(&_quad, index);
    }
}

void Skin::draw(tessera::Renderer* renderer, const tessera::Mat4&, uint32_t flags)
{
    if (_texture == nullptr || renderer == nullptr) return;
    const tessera::Mat4& modelView =
        tessera::EngineServices::getInstance()->getMatrix(tessera::MatrixStackType::MODELVIEW);
    // The transform argument goes unused: the corners already include the bone's placement, so
    // only the current model-view matrix is applied on top.
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, &_quad, 1, modelView, flags);
    renderer->addCommand(&_quadCommand);
}

tessera::Mat4 Skin::getNodeToWorldTransform() const
{
    const Armature* drawnBy = armature();
    // Without a bone the identity matrix stands in, and the result is _transform alone.
    return tessera::TransformConcat(drawnBy != nullptr ? drawnBy->getNodeToWorldTransform() : tessera::Mat4(), _transform);
}

tessera::Mat4 Skin::getNodeToWorldTransformAR() const
{
    tessera::Mat4 displayTransform = _transform;
    // The anchor's transformed position replaces the translation, while rotation and scale stay.
    // With a pure shift of (5, 0) and an anchor at (10, 10), the origin moves to (15, 10).
    const tessera::Vec2 anchor = tessera::PointApplyTransform(_anchorPointInPoints, displayTransform);
    displayTransform.m[12] = anchor.x;
    displayTransform.m[13] = anchor.y;
    const Armature* drawnBy = armature();
    return tessera::TransformConcat(drawnBy != nullptr ? drawnBy->getNodeToWorldTransform() : tessera::Mat4(),
                                    displayTransform);
}

} // namespace studio
