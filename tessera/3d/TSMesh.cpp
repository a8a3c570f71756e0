/*
 * Turns mesh data, a material, textures and an optional skin into one queued draw command. The
 * setters retain what they are given, and a change of index data, material, diffuse texture or
 * blend refreshes the command's batching id through bindMeshCommand, which does nothing until both
 * material and index data are present. draw then refills that same command, writes colour, bone
 * palette and light values into the program state of each pass, and queues the command by pointer.
 * The mesh therefore has to stay alive until the renderer is done with the command.
 */
#include "tessera/3d/TSMesh.h"

#include <algorithm>
#include <new>

#include "tessera/platform/TSConfiguration.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSMaterial.h"
#include "tessera/renderer/TSPass.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTechnique.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/3d/TSVertexAttribBinding.h"
#include "tessera/scene2d/TSLight.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

const char* const Mesh::kDummyTextureKey = "/dummyTexture";

namespace {

// Sampler uniform per texture usage; only the normal map has one.
const char* const kMeshSamplerUniformNames[] = {"", "", "", "", "", "", "", "u_normalTex", "", "", ""};
// setTexture indexes this table with the numeric usage, so the entries have to follow the order of
// the enum. The assertion checks the length only, not the order.
static_assert(sizeof(kMeshSamplerUniformNames) / sizeof(kMeshSamplerUniformNames[0]) == 11,
              "one sampler name per texture usage");

// Tested against the attribute flags of a pass's vertex binding. The result decides in
// setLightUniforms between full lighting and a plain ambient tint.
constexpr unsigned int kMeshNormalAttribBit = 1u << 6;

}  // namespace

Mesh::Mesh()
    : _skin(nullptr),
      _visible(true),
      _isTransparent(false),
      _force2DQueue(false),
      _meshIndexData(nullptr),
      _blend(BlendFunc::ALPHA_NON_PREMULTIPLIED),
      _blendDirty(true),
      _material(nullptr) {}

Mesh::~Mesh() {
    // Dummy textures in the map were retained like the others, so every entry is released the same
    // way.
    for (auto& entry : _textures) TS_SAFE_RELEASE(entry.second);
    TS_SAFE_RELEASE(_skin);
    TS_SAFE_RELEASE(_meshIndexData);
    TS_SAFE_RELEASE(_material);
}

Mesh* Mesh::create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin) {
    auto* mesh = new (std::nothrow) Mesh();
    if (mesh == nullptr) return nullptr;
    // The autorelease pool owns the new mesh, so a caller that keeps it has to retain it.
    mesh->autorelease();
    mesh->bindMeshCommand();
    mesh->setName(name);
    // The index data goes in first and yields the plain box; setSkin then recomputes the box with
    // the root bone. A null skin equals the initial value, so setSkin returns at once.
    mesh->setMeshIndexData(indexData);
    mesh->setSkin(skin);
    return mesh;
}

// --- textures ---------------------------------------------------------------------------

Texture2D* Mesh::getDummyTexture() {
    TextureCache* cache = EngineServices::getInstance()->getTextureCache();
    Texture2D* texture = cache->getTextureForKey(kDummyTextureKey);
    // A cache hit lets all meshes share one dummy texture; the image is built only on a miss. The
    // result can still be null when the image cannot be created.
    if (texture != nullptr) return texture;
    auto* image = new (std::nothrow) Image();
    if (image == nullptr) return nullptr;
    static const unsigned char kTransparentBlack[4] = {0, 0, 0, 0};
    if (image->initWithRawData(kTransparentBlack, 4, 1, 1, 1, false)) texture = cache->addImage(image, kDummyTextureKey);
    // The image only supplied the pixels for addImage, so the local reference is dropped whether
    // or not its setup succeeded.
    image->release();
    return texture;
}

void Mesh::setTexture(const std::string& texPath) {
    // The requested path is stored here, and the false passed below keeps the other overload from
    // replacing it. getTextureFileName thus reports this path even when the dummy texture is
    // shown.
    _texFile = texPath;
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(texPath);
    setTexture(texture, TextureUsage::DIFFUSE, false);
}

void Mesh::setTexture(Texture2D* tex) { setTexture(tex, TextureUsage::DIFFUSE); }

void Mesh::setTexture(const std::string& texPath, TextureUsage usage) {
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(texPath);
    setTexture(texture, usage);
}

void Mesh::setTexture(Texture2D* tex, TextureUsage usage, bool cacheFileName) {
    if (tex == nullptr) tex = getDummyTexture();
    // Retaining before releasing matters when tex is already in the slot: the release could
    // otherwise drop its last reference. For a new usage the map creates the slot as null, and the
    // release does nothing.
    TS_SAFE_RETAIN(tex);
    Texture2D*& slot = _textures[usage];
    TS_SAFE_RELEASE(slot);
    slot = tex;

    Technique* technique = _material != nullptr ? _material->getTechnique() : nullptr;
    if (usage == TextureUsage::DIFFUSE) {
        if (technique != nullptr) {
            // Only the current technique is updated here. The texture also stays in _textures,
            // from where setMaterial applies it to a material given later.
            for (Pass* pass : technique->getPasses()) pass->setTexture(tex);
        }
        // The batching id holds the texture name of the first pass, so it is rebuilt after the
        // passes have received the new texture.
        bindMeshCommand();
        if (cacheFileName && tex != nullptr) _texFile = tex->getPath();
    } else if (usage == TextureUsage::NORMAL) {
        // A normal map reaches the shader as a named sampler of each program state. Usages other
        // than diffuse and normal are only kept in the map.
        if (technique != nullptr) {
            for (Pass* pass : technique->getPasses()) {
                if (GLProgramState* state = pass->getGLProgramState()) {
                    state->setUniformTexture(kMeshSamplerUniformNames[static_cast<int>(usage)], tex);
                }
            }
        }
    }
}

Texture2D* Mesh::getTexture() const { return getTexture(TextureUsage::DIFFUSE); }

Texture2D* Mesh::getTexture(TextureUsage usage) const {
    auto it = _textures.find(usage);
    return it != _textures.end() ? it->second : nullptr;
}

// --- state ------------------------------------------------------------------------------

void Mesh::setVisible(bool visible) {
    // The callback runs only on a real change, and after the flag is stored, so it can read the
    // new value through isVisible.
    if (_visible == visible) return;
    _visible = visible;
    if (_visibleChanged) _visibleChanged();
}

ssize_t Mesh::getMeshVertexAttribCount() const {
    return _meshIndexData != nullptr ? _meshIndexData->getMeshVertexData()->getMeshVertexAttribCount() : 0;
}

const MeshVertexAttribute& Mesh::getMeshVertexAttribute(int idx) {
    // Static, because the method returns a reference that must stay valid after the call.
    static const MeshVertexAttribute none{0, 0, -1, 0};
    if (idx < 0 || idx >= getMeshVertexAttribCount()) return none;
    return _meshIndexData->getMeshVertexData()->getMeshVertexAttrib(idx);
}

int Mesh::getVertexSizeInBytes() const {
    return _meshIndexData != nullptr ? _meshIndexData->getMeshVertexData()->getSizePerVertex() : 0;
}

void Mesh::setMaterial(Material* material) {
    // Passing the current material again skips only the reference swap; the bindings, textures and
    // blend below are still applied anew.
    if (_material != material) {
        TS_SAFE_RETAIN(material);
        TS_SAFE_RELEASE(_material);
        _material = material;
    }
    if (_material != nullptr && _meshIndexData != nullptr) {
        for (Technique* technique : _material->getTechniques()) {
            for (Pass* pass : technique->getPasses()) {
                if (GLProgramState* state = pass->getGLProgramState()) {
                    // A binding joins this mesh's vertex layout to one program state, so each pass
                    // gets its own. All techniques are covered, not just the current one, so a
                    // later switch finds its attributes bound.
                    pass->setVertexAttribBinding(VertexAttribBinding::create(_meshIndexData, state));
                }
            }
        }
    }
    // The map is walked on a copy: setTexture replaces the entry it re-applies.
    const std::map<TextureUsage, Texture2D*> textures = _textures;
    for (const auto& entry : textures) setTexture(entry.second, entry.first);
    // The flag starts out true, so a blend chosen before there was a material reaches the state
    // block here.
    if (_blendDirty) setBlendFunc(_blend);
    bindMeshCommand();
}

void Mesh::setGLProgramState(GLProgramState* glProgramState) {
    Material* material = Material::createWithGLStateProgram(glProgramState);
    if (material == nullptr) return;
    // The state block is handed over before setMaterial, because that call releases the old
    // material.
    if (_material != nullptr) material->setStateBlock(_material->getStateBlock());
    setMaterial(material);
}

GLProgramState* Mesh::getGLProgramState() const {
    // The first pass of the current technique stands for the whole mesh; without a material,
    // technique or pass the result is null.
    if (_material == nullptr || _material->getTechnique() == nullptr) return nullptr;
    Technique* technique = _material->getTechnique();
    return technique->getPassCount() > 0 ? technique->getPassByIndex(0)->getGLProgramState() : nullptr;
}

void Mesh::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blend != blendFunc) {
        _blend = blendFunc;
        _blendDirty = true;
    }
    // Without a material the blend is only remembered. With one, the command id is rebuilt as
    // well, since the blend is part of it.
    if (_material != nullptr) {
        _material->getStateBlock()->setBlendFunc(blendFunc);
        bindMeshCommand();
    }
}

GLenum Mesh::getPrimitiveType() const {
    return _meshIndexData != nullptr ? _meshIndexData->getPrimitiveType() : GLenum(GL_TRIANGLES);
}

ssize_t Mesh::getIndexCount() const {
    return _meshIndexData != nullptr ? _meshIndexData->getIndexBuffer()->getIndexNumber() : 0;
}

GLuint Mesh::getIndexBuffer() const {
    return _meshIndexData != nullptr ? _meshIndexData->getIndexBuffer()->getVBO() : 0;
}

void Mesh::setSkin(MeshSkin* skin) {
    if (_skin == skin) return;
    TS_SAFE_RETAIN(skin);
    TS_SAFE_RELEASE(_skin);
    _skin = skin;
    // The box depends on the root bone of the skin, so a new skin makes the old box stale.
    calculateAABB();
}

void Mesh::setMeshIndexData(MeshIndexData* indexdata) {
    if (_meshIndexData == indexdata) return;
    TS_SAFE_RETAIN(indexdata);
    TS_SAFE_RELEASE(_meshIndexData);
    _meshIndexData = indexdata;
    calculateAABB();
    bindMeshCommand();
}

void Mesh::calculateAABB() {
    if (_meshIndexData == nullptr) return;
    // Each call starts again from the untouched box of the index data, so bone transforms do not
    // pile up over repeated calls.
    _aabb = _meshIndexData->getAABB();
    if (_skin == nullptr || _skin->getSkinBoneCount() == 0) return;
    // The root among the skin bones: climb while the parent is itself a skin bone.
    Bone3D* root = _skin->getBoneByIndex(0);
    // If bone 0 is an arm whose parent is a spine and whose grandparent is a hip, all in the skin,
    // the climb ends at the hip once its parent is null or has a negative index.
    while (root->getParentBone() != nullptr && _skin->getBoneIndex(root->getParentBone()) >= 0) {
        root = root->getParentBone();
    }
    // The inverse bind pose is applied first and takes the box into the bone's space; the world
    // matrix then moves it to where the bone is now. For a bone still in its bind pose the two
    // cancel out and the box is unchanged.
    const Mat4 m = root->getWorldMat() * _skin->getInvBindPose(root);
    _aabb.transform(m);
}

void Mesh::bindMeshCommand() {
    // The setters call this at any stage of setup and rely on this early return while something is
    // still missing.
    if (_material == nullptr || _meshIndexData == nullptr || _material->getTechnique() == nullptr ||
        _material->getTechnique()->getPassCount() == 0) {
        return;
    }
    Pass* pass = _material->getTechnique()->getPassByIndex(0);
    GLProgramState* state = pass->getGLProgramState();
    Texture2D* texture = pass->getTexture();
    const GLuint textureId = texture != nullptr ? texture->getName() : 0;
    // The mesh's own blend: meshes that differ only in blend must not batch together.
    _meshCommand.genMaterialID(textureId, state, _meshIndexData->getVertexBuffer()->getVBO(),
                               _meshIndexData->getIndexBuffer()->getVBO(), _blend);
    // These two are written on each rebinding, so a different cull or depth test setting on the
    // state block lasts only until the next change of texture, blend, material or index data.
    _material->getStateBlock()->setCullFace(true);
    _material->getStateBlock()->setDepthTest(true);
}

// --- drawing ----------------------------------------------------------------------------

void Mesh::draw(Renderer* renderer, float globalZOrder, const Mat4& transform, uint32_t flags,
                unsigned int lightMask, const Vec4& color, bool /*forceDepthWrite*/) {
    // A mesh left without material or index data has nothing to draw with.
    if (!_visible || _material == nullptr || _meshIndexData == nullptr || _material->getTechnique() == nullptr) {
        return;
    }
    // Either the flag or an alpha below 1 is enough, so a fading mesh turns transparent without
    // setTransparent being called.
    const bool isTransparent = _isTransparent || color.w < 1.0f;
    float globalZ = globalZOrder;
    if (isTransparent) {
        // A transparent mesh ignores the caller's order: with globalZOrder 5 and alpha 0.5 it is
        // queued at 0 and marked as 3D.
        globalZ = 0;
        flags |= FLAGS_RENDER_AS_3D;
    }
    _meshCommand.init(globalZ, _material, _meshIndexData->getVertexBuffer()->getVBO(),
                      _meshIndexData->getIndexBuffer()->getVBO(), getPrimitiveType(), getIndexFormat(),
                      getIndexCount(), transform, flags);
    RenderState::StateBlock* block = _material->getStateBlock();
    block->setDepthWrite(true);
    _meshCommand.setSkipBatching(isTransparent);
    _meshCommand.setTransparent(isTransparent);
    _meshCommand.set3D(!_force2DQueue);
    // An opaque mesh outside the forced 2D queue is drawn with blending off, whatever its blend
    // function.
    block->setBlend(_force2DQueue || isTransparent);

    Scene* scene = EngineServices::getInstance()->getRunningScene();
    // Looked up at each draw, so added or removed lights take effect at once. setLightUniforms
    // uses the running scene unchecked and depends on this test.
    const bool lit = scene != nullptr && !scene->getLights().empty();
    for (Pass* pass : _material->getTechnique()->getPasses()) {
        GLProgramState* state = pass->getGLProgramState();
        if (state == nullptr) continue;
        // Written before the lights, because setLightUniforms may replace u_color with an
        // ambient-tinted value.
        state->setUniformVec4("u_color", color);
        if (_skin != nullptr) {
            state->setUniformVec4v("u_matrixPalette", _skin->getMatrixPaletteSize(), _skin->getMatrixPalette());
        }
        if (lit) setLightUniforms(pass, lightMask, color);
    }
    renderer->addCommand(&_meshCommand);
}

void Mesh::resetLightUniformValues() {
    Configuration* conf = Configuration::getInstance();
    // A negative limit is raised to 0 first; cast directly to size_t it would become an enormous
    // array size.
    const size_t maxDir = static_cast<size_t>(std::max(0, conf->getMaxSupportDirLightInShader()));
    const size_t maxPoint = static_cast<size_t>(std::max(0, conf->getMaxSupportPointLightInShader()));
    const size_t maxSpot = static_cast<size_t>(std::max(0, conf->getMaxSupportSpotLightInShader()));
    // Assigning the same size again reuses the storage, so pointers held by program states stay
    // valid while the lights of the previous draw are wiped.
    _dirLightUniformColorValues.assign(maxDir, Vec3());
    _dirLightUniformDirValues.assign(maxDir, Vec3());
    _pointLightUniformColorValues.assign(maxPoint, Vec3());
    _pointLightUniformPositionValues.assign(maxPoint, Vec3());
    _pointLightUniformRangeInverseValues.assign(maxPoint, 0.0f);
    _spotLightUniformColorValues.assign(maxSpot, Vec3());
    _spotLightUniformPositionValues.assign(maxSpot, Vec3());
    _spotLightUniformDirValues.assign(maxSpot, Vec3());
    // An unfilled spot slot has a black colour, and its inner and outer cosines, 1 and 0, stay
    // apart.
    _spotLightUniformInnerAngleCosValues.assign(maxSpot, 1.0f);
    _spotLightUniformOuterAngleCosValues.assign(maxSpot, 0.0f);
    _spotLightUniformRangeInverseValues.assign(maxSpot, 0.0f);
}

void Mesh::setLightUniforms(Pass* pass, unsigned int lightMask, const Vec4& color) {
    const std::vector<BaseLight*>& lights = EngineServices::getInstance()->getRunningScene()->getLights();
    GLProgramState* state = pass->getGLProgramState();
    VertexAttribBinding* binding = pass->getVertexAttributeBinding();
    const bool hasNormal = binding != nullptr && (binding->getVertexAttribsFlags() & kMeshNormalAttribBit) != 0;
    // A light counts when it is enabled and shares a bit with the mask: for mask 3, flag 2 is used
    // and flag 4 is not.
    auto used = [lightMask](const BaseLight* light) {
        return light->isEnabled() && (light->getLightFlag() & lightMask) != 0;
    };
    // Scales bytes to 0..1 and applies the intensity: (128, 0, 255) at 0.5 gives about (0.25, 0,
    // 0.5). Nothing is clamped, so a strong light can exceed 1.
    auto colorOf = [](const BaseLight* light) {
        const Color3B& c = light->getDisplayedColor();
        const float i = light->getIntensity();
        return Vec3(c.r / 255.0f * i, c.g / 255.0f * i, c.b / 255.0f * i);
    };
    // Without normals only ambient light is applied, folded into u_color, and the light arrays are
    // neither reset nor sent.
    if (!hasNormal) {
        Vec3 ambient;
        bool any = false;
        for (const BaseLight* light : lights) {
            if (!used(light) || light->getLightType() != LightType::AMBIENT) continue;
            const Color3B& c = light->getDisplayedColor();
            const float i = light->getIntensity();
            ambient += Vec3(c.r * i, c.g * i, c.b * i);
            any = true;
        }
        if (any) {
            // The sum is in byte units and scaled once: two grey lights of 51 at intensity 1 add
            // up to 102, which becomes 0.4, and a red of 0.5 ends as 0.2. Alpha is kept. With no
            // matching ambient light the colour from draw stays.
            ambient *= 1.0f / 255.0f;
            state->setUniformVec4("u_color", Vec4(color.x * ambient.x, color.y * ambient.y, color.z * ambient.z, color.w));
        }
        return;
    }

    resetLightUniformValues();
    size_t dirCount = 0;
    size_t pointCount = 0;
    size_t spotCount = 0;
    Vec3 ambient;
    for (const BaseLight* light : lights) {
        if (!used(light)) continue;
        const Vec3 value = colorOf(light);
        switch (light->getLightType()) {
        case LightType::DIRECTIONAL:
            // The array size is the configured limit and dirCount the next free slot. Lights past
            // the limit are skipped in list order; point and spot lights follow the same rule.
            if (dirCount < _dirLightUniformColorValues.size()) {
                Vec3 dir = static_cast<const DirectionLight*>(light)->getDirectionInWorld();
                dir.normalize();
                _dirLightUniformColorValues[dirCount] = value;
                _dirLightUniformDirValues[dirCount] = dir;
                ++dirCount;
            }
            break;
        case LightType::POINT:
            if (pointCount < _pointLightUniformColorValues.size()) {
                const Mat4 world = light->getNodeToWorldTransform();
                _pointLightUniformColorValues[pointCount] = value;
                // Elements 12 to 14 hold the translation of the world matrix, which is the light's
                // position in the world.
                _pointLightUniformPositionValues[pointCount] = Vec3(world.m[12], world.m[13], world.m[14]);
                _pointLightUniformRangeInverseValues[pointCount] =
                    1.0f / static_cast<const PointLight*>(light)->getRange();
                ++pointCount;
            }
            break;
        case LightType::SPOT:
            if (spotCount < _spotLightUniformColorValues.size()) {
                const auto* spot = static_cast<const SpotLight*>(light);
                const Mat4 world = light->getNodeToWorldTransform();
                Vec3 dir = spot->getDirectionInWorld();
                dir.normalize();
                _spotLightUniformColorValues[spotCount] = value;
                _spotLightUniformPositionValues[spotCount] = Vec3(world.m[12], world.m[13], world.m[14]);
                _spotLightUniformDirValues[spotCount] = dir;
                _spotLightUniformInnerAngleCosValues[spotCount] = spot->getCosInnerAngle();
                _spotLightUniformOuterAngleCosValues[spotCount] = spot->getCosOuterAngle();
                _spotLightUniformRangeInverseValues[spotCount] = 1.0f / spot->getRange();
                ++spotCount;
            }
            break;
        case LightType::AMBIENT: ambient += value; break;
        }
    }
    // Whole arrays are sent, not just the filled slots, so the reset values overwrite lights left
    // from an earlier draw. A kind whose limit is 0 has an empty array and is not sent.
    if (!_dirLightUniformColorValues.empty()) {
        state->setUniformVec3v("u_DirLightSourceColor", _dirLightUniformColorValues.size(),
                               _dirLightUniformColorValues.data());
        state->setUniformVec3v("u_DirLightSourceDirection", _dirLightUniformDirValues.size(),
                               _dirLightUniformDirValues.data());
    }
    if (!_pointLightUniformColorValues.empty()) {
        state->setUniformVec3v("u_PointLightSourceColor", _pointLightUniformColorValues.size(),
                               _pointLightUniformColorValues.data());
        state->setUniformVec3v("u_PointLightSourcePosition", _pointLightUniformPositionValues.size(),
                               _pointLightUniformPositionValues.data());
        state->setUniformFloatv("u_PointLightSourceRangeInverse", _pointLightUniformRangeInverseValues.size(),
                                _pointLightUniformRangeInverseValues.data());
    }
    if (!_spotLightUniformColorValues.empty()) {
        state->setUniformVec3v("u_SpotLightSourceColor", _spotLightUniformColorValues.size(),
                               _spotLightUniformColorValues.data());
        state->setUniformVec3v("u_SpotLightSourcePosition", _spotLightUniformPositionValues.size(),
                               _spotLightUniformPositionValues.data());
        state->setUniformVec3v("u_SpotLightSourceDirection", _spotLightUniformDirValues.size(),
                               _spotLightUniformDirValues.data());
        state->setUniformFloatv("u_SpotLightSourceInnerAngleCos", _spotLightUniformInnerAngleCosValues.size(),
                                _spotLightUniformInnerAngleCosValues.data());
        state->setUniformFloatv("u_SpotLightSourceOuterAngleCos", _spotLightUniformOuterAngleCosValues.size(),
                                _spotLightUniformOuterAngleCosValues.data());
        state->setUniformFloatv("u_SpotLightSourceRangeInverse", _spotLightUniformRangeInverseValues.size(),
                                _spotLightUniformRangeInverseValues.data());
    }
    // Sent even when no ambient light matched, so that zero replaces an earlier value.
    state->setUniformVec3("u_AmbientLightSourceColor", ambient);
}

} // namespace tessera
