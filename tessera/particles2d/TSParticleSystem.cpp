// The emitter's model: particle arrays, creation, the property-list keys, texture and
// blending. Emission and stepping are in TSParticleSystemUpdate.cpp.
#include "tessera/particles2d/TSParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/particles2d/TSParticleBatchNode.h"
#include "tessera/particles2d/TSParticleImageData.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"

namespace tessera {

namespace {

constexpr int kParticleSystemDefaultCount = 150;

// Typed reads of a property list; an absent key reads as zero, false or "".
const Value& particleKey(const ValueMap& dictionary, const char* key) {
    // The result refers into the dictionary, or to the shared null value, and is not a copy, so it
    // must not be kept longer than the dictionary.
    auto it = dictionary.find(key);
    return it != dictionary.end() ? it->second : Value::Null;
}
float particleFloat(const ValueMap& dictionary, const char* key) { return particleKey(dictionary, key).asFloat(); }
int particleInt(const ValueMap& dictionary, const char* key) { return particleKey(dictionary, key).asInt(); }

// A float factor as an unsigned GL value, saturating as the device's conversion does.
uint32_t particleBlendFactor(float value) {
    // Written as a negated comparison so that NaN gives 0 as well, just like negative numbers.
    if (!(value > 0.f)) return 0;
    // The bound is 2 to the power 32, which a float holds exactly, unlike UINT32_MAX. Converting a
    // float at or above it to uint32_t would be undefined behaviour.
    if (value >= 4294967296.f) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

// Whether a name read from a data file stays inside the directories it is looked up
// in: not absolute, and no ".." climbs above its start.
bool particleTextureNameStaysInside(const std::string& name) {
    // An empty name means the list names no file, which is allowed; the caller then skips the file
    // lookup.
    if (name.empty()) return true;
    if (name[0] == '/') return false;
    // Counts how many directories below the start the path is. "a/../b.png" goes 1, 0, 1 and
    // passes; "a/../../b.png" goes 1, 0, -1 and is refused at the second "..".
    int depth = 0;
    size_t start = 0;
    // The comparison includes size() so that an empty last part, as after a trailing slash, takes
    // a normal turn; start then becomes size() + 1 and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

// Only an engine that owns its objects may take a node event over.
bool particleScriptHandledNodeEvent(Node* node, int action) {
    // A true result makes onEnter and onExit return at once, without the Node handling or the
    // change to the update schedule.
    if (node->getScriptType() != kScriptTypeOwnsObjects) return false;
    if (ScriptEngineManager::currentEngine() == nullptr) return false;
    return ScriptEngineManager::sendNodeEventIfNotFromScript(node, action);
}

} // namespace

// --- ParticleData ---------------------------------------------------------------------------------

ParticleData::ParticleData() : atlasIndex(nullptr), maxCount(0), _block(nullptr) {
    // The pointers must be null before anything else happens, so that release() on data that was
    // never initialised frees nothing.
    float** arrays[FLOAT_ARRAYS];
    floatArrays(arrays);
    for (float** array : arrays) *array = nullptr;
}

ParticleData::~ParticleData() { release(); }

// The one list of float arrays, shared by the constructor, init, release and swap. A new array has
// to be added here, counted in FLOAT_ARRAYS and given its own line in copyParticle. Entries beyond
// FLOAT_ARRAYS do not compile, but a missing one leaves a null that the callers would dereference.
void ParticleData::floatArrays(float** (&arrays)[FLOAT_ARRAYS]) {
    float** list[FLOAT_ARRAYS] = {
        &posx, &posy, &startPosX, &startPosY, &colorR, &colorG, &colorB, &colorA,
        &deltaColorR, &deltaColorG, &deltaColorB, &deltaColorA, &size, &deltaSize, &rotation,
        &deltaRotation, &timeToLive, &gravity.dirX, &gravity.dirY, &gravity.radialAccel,
        &gravity.tangentialAccel, &radial.angle, &radial.angularSpeed, &radial.radius, &radial.deltaRadius,
    };
    // What is copied are the addresses of the members, so they stay valid after the local list is
    // gone.
    std::copy(std::begin(list), std::end(list), std::begin(arrays));
}

// Does not free an earlier block, so release() has to come first on data that is in use. A count
// of 0 succeeds without allocating and leaves the pointers as they are, null after a release.
bool ParticleData::init(int count) {
    if (count < 0) return false;
    if (count == 0) return true;
    if (count > MAX_COUNT) {
        log("ParticleData: %d particles is past the limit of %d", count, MAX_COUNT);
        return false;
    }
    const size_t n = static_cast<size_t>(count);
    // atlasIndex is cut from the same block as the floats, which works only while both element
    // types have the same size.
    static_assert(sizeof(unsigned int) == sizeof(float), "every array holds 32-bit elements");
    // One allocation holds every array, with one extra share for atlasIndex: 150 particles need
    // 150 * 4 * 26 = 15,600 bytes. The contents start out uninitialised, so a particle's values
    // must be written before they are read.
    void* block = std::malloc(n * sizeof(float) * (FLOAT_ARRAYS + 1));
    if (block == nullptr) return false;
    float* next = static_cast<float*>(block);
    float** arrays[FLOAT_ARRAYS];
    floatArrays(arrays);
    // Array number i begins at element i * n. With n = 150, posx starts at 0, posy at 150 and
    // startPosX at 300; after the 25 float arrays, next stands at 3750, where atlasIndex begins.
    for (float** array : arrays) {
        *array = next;
        next += n;
    }
    atlasIndex = reinterpret_cast<unsigned int*>(next);
    // The only pointer that may be freed; the arrays are views into this block.
    _block = block;
    maxCount = static_cast<unsigned int>(count);
    return true;
}

// May be called repeatedly: the block pointer is cleared after the free, and freeing null does
// nothing. The emitter's destructor relies on this, since the ParticleData destructor releases
// once more.
void ParticleData::release() {
    std::free(_block);
    _block = nullptr;
    float** arrays[FLOAT_ARRAYS];
    floatArrays(arrays);
    for (float** array : arrays) *array = nullptr;
    atlasIndex = nullptr;
    maxCount = 0;
}

// Overwrites particle d with particle s and leaves s unchanged. Neither index is checked, so both
// must be at least 0 and below maxCount.
void ParticleData::copyParticle(int d, int s) {
    posx[d] = posx[s];
    posy[d] = posy[s];
    startPosX[d] = startPosX[s];
    startPosY[d] = startPosY[s];
    colorR[d] = colorR[s];
    colorG[d] = colorG[s];
    colorB[d] = colorB[s];
    colorA[d] = colorA[s];
    deltaColorR[d] = deltaColorR[s];
    deltaColorG[d] = deltaColorG[s];
    deltaColorB[d] = deltaColorB[s];
    deltaColorA[d] = deltaColorA[s];
    size[d] = size[s];
    deltaSize[d] = deltaSize[s];
    rotation[d] = rotation[s];
    deltaRotation[d] = deltaRotation[s];
    timeToLive[d] = timeToLive[s];
    // The slot number is copied along with the rest, so both particles name the same slot until
    // the caller changes one of them.
    atlasIndex[d] = atlasIndex[s];
    gravity.dirX[d] = gravity.dirX[s];
    gravity.dirY[d] = gravity.dirY[s];
    gravity.radialAccel[d] = gravity.radialAccel[s];
    gravity.tangentialAccel[d] = gravity.tangentialAccel[s];
    radial.angle[d] = radial.angle[s];
    radial.angularSpeed[d] = radial.angularSpeed[s];
    radial.radius[d] = radial.radius[s];
    radial.deltaRadius[d] = radial.deltaRadius[s];
}

// Exchanges pointers and not elements, so the cost does not depend on the particle count. The
// block has to travel with its arrays, or each side would later free memory the other still uses.
void ParticleData::swap(ParticleData& other) {
    float** mine[FLOAT_ARRAYS];
    float** theirs[FLOAT_ARRAYS];
    floatArrays(mine);
    other.floatArrays(theirs);
    for (int i = 0; i < FLOAT_ARRAYS; ++i) std::swap(*mine[i], *theirs[i]);
    std::swap(atlasIndex, other.atlasIndex);
    std::swap(maxCount, other.maxCount);
    std::swap(_block, other._block);
}

// --- creation -------------------------------------------------------------------------------------

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    auto* system = new (std::nothrow) ParticleSystem();
    if (system == nullptr) return nullptr;
    if (!system->initWithFile(plistFile)) {
        // The object is not in the autorelease pool yet, so it is deleted directly; its destructor
        // frees the arrays and any texture set before the failure.
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles) {
    auto* system = new (std::nothrow) ParticleSystem();
    if (system == nullptr) return nullptr;
    if (!system->initWithTotalParticles(numberOfParticles)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

// Leaves the emitter without particle arrays and with both counts at 0; one of the init methods
// has to run before it can hold particles.
ParticleSystem::ParticleSystem()
    : _isAutoRemoveOnFinish(false),
      _elapsed(0),
      _gravity(Vec2::ZERO),
      _speed(0),
      _speedVar(0),
      _tangentialAccel(0),
      _tangentialAccelVar(0),
      _radialAccel(0),
      _radialAccelVar(0),
      _rotationIsDir(false),
      _startRadius(0),
      _startRadiusVar(0),
      _endRadius(0),
      _endRadiusVar(0),
      _rotatePerSecond(0),
      _rotatePerSecondVar(0),
      _emitCounter(0),
      _batchNode(nullptr),
      _atlasIndex(0),
      _allocatedParticles(0),
      _isActive(true),
      _particleCount(0),
      _duration(0),
      _sourcePosition(Vec2::ZERO),
      _posVar(Vec2::ZERO),
      _life(0),
      _lifeVar(0),
      _angle(0),
      _angleVar(0),
      _emitterMode(Mode::GRAVITY),
      _startSize(0),
      _startSizeVar(0),
      _endSize(0),
      _endSizeVar(0),
      _startSpin(0),
      _startSpinVar(0),
      _endSpin(0),
      _endSpinVar(0),
      _emissionRate(0),
      _totalParticles(0),
      _texture(nullptr),
      _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED),
      _opacityModifyRGB(false),
      _yCoordFlipped(1),
      _positionType(PositionType::FREE) {}

ParticleSystem::~ParticleSystem() {
    _particleData.release();
    // The texture is the reference this class took in setTexture. The batch node is not released
    // here because setBatchNode takes no reference to it.
    TS_SAFE_RELEASE(_texture);
}

std::string ParticleSystem::getDescription() const {
    // The fixed text is 45 characters and an int prints as at most 11, so 67 characters and the
    // terminator fit.
    char text[96];
    std::snprintf(text, sizeof(text), "<ParticleSystem | Tag = %d, Total Particles = %d>", _tag, _totalParticles);
    return text;
}

bool ParticleSystem::init() { return initWithTotalParticles(kParticleSystemDefaultCount); }

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    _totalParticles = numberOfParticles;
    // Lets the method run again on an emitter already in use, because ParticleData::init does not
    // free the old block itself.
    _particleData.release();
    if (!_particleData.init(numberOfParticles)) {
        log("ParticleSystem: cannot hold %d particles", numberOfParticles);
        // With both counts at 0 the emitter agrees with its now empty arrays.
        _totalParticles = 0;
        _allocatedParticles = 0;
        return false;
    }
    _allocatedParticles = numberOfParticles;
    _particleCount = 0;
    if (_batchNode != nullptr) {
        // Gives each particle the slot of its own index. Without a batch node the slots stay
        // unwritten until setBatchNode fills them in.
        for (int i = 0; i < _totalParticles; ++i) _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
    }
    // These resets replace earlier choices of blending, position type and mode, so callers such as
    // initWithDictionary and the presets apply theirs afterwards.
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    return true;
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    // The full path is kept because it later forms part of the cache key of an embedded image.
    _plistFile = FileUtils::getInstance()->fullPathForFilename(plistFile);
    const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(_plistFile);
    const size_t slash = plistFile.rfind('/');
    // Taken from the name the caller gave, not the full path, and with its slash, so it can be put
    // straight in front of a file name: "fx/fire.plist" gives "fx/" and "fire.plist" gives "".
    const std::string directory = slash != std::string::npos ? plistFile.substr(0, slash + 1) : std::string();
    return initWithDictionary(dictionary, directory);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary) { return initWithDictionary(dictionary, ""); }

bool ParticleSystem::initWithDictionary(const ValueMap& d, const std::string& directory) {
    // Comes first because it resets fields that the lines below fill. An absent maxParticles reads
    // as 0, which succeeds with empty arrays; a negative one fails.
    if (!initWithTotalParticles(particleInt(d, "maxParticles"))) return false;
    _configName = particleKey(d, "configName").asString();
    // A non-empty configName marks an editor file, which changes how the source blend factor and
    // three of the radius values are read.
    const bool editorFile = !_configName.empty();

    _angle = particleFloat(d, "angle");
    _angleVar = particleFloat(d, "angleVariance");
    _duration = particleFloat(d, "duration");
    // The two routes differ for odd input: -1 becomes 0 through the float route, but wraps to
    // 4294967295 through the int cast.
    _blendFunc.src = editorFile ? particleBlendFactor(particleFloat(d, "blendFuncSource"))
                                : static_cast<uint32_t>(particleInt(d, "blendFuncSource"));
    _blendFunc.dst = static_cast<uint32_t>(particleInt(d, "blendFuncDestination"));
    _startColor = Color4F(particleFloat(d, "startColorRed"), particleFloat(d, "startColorGreen"),
                          particleFloat(d, "startColorBlue"), particleFloat(d, "startColorAlpha"));
    _startColorVar = Color4F(particleFloat(d, "startColorVarianceRed"), particleFloat(d, "startColorVarianceGreen"),
                             particleFloat(d, "startColorVarianceBlue"), particleFloat(d, "startColorVarianceAlpha"));
    _endColor = Color4F(particleFloat(d, "finishColorRed"), particleFloat(d, "finishColorGreen"),
                        particleFloat(d, "finishColorBlue"), particleFloat(d, "finishColorAlpha"));
    _endColorVar = Color4F(particleFloat(d, "finishColorVarianceRed"), particleFloat(d, "finishColorVarianceGreen"),
                           particleFloat(d, "finishColorVarianceBlue"), particleFloat(d, "finishColorVarianceAlpha"));
    _startSize = particleFloat(d, "startParticleSize");
    _startSizeVar = particleFloat(d, "startParticleSizeVariance");
    _endSize = particleFloat(d, "finishParticleSize");
    _endSizeVar = particleFloat(d, "finishParticleSizeVariance");
    // The source position places the node itself.
    setPosition(particleFloat(d, "sourcePositionx"), particleFloat(d, "sourcePositiony"));
    _posVar = Vec2(particleFloat(d, "sourcePositionVariancex"), particleFloat(d, "sourcePositionVariancey"));
    _startSpin = particleFloat(d, "rotationStart");
    _startSpinVar = particleFloat(d, "rotationStartVariance");
    _endSpin = particleFloat(d, "rotationEnd");
    _endSpinVar = particleFloat(d, "rotationEndVariance");

    const int emitterType = particleInt(d, "emitterType");
    if (emitterType == static_cast<int>(Mode::RADIUS)) {
        _emitterMode = Mode::RADIUS;
        // Editor files store these as whole numbers.
        auto radiusValue = [&](const char* key) {
            // Going through int drops any fraction. The variances beside these values are read as
            // floats for both kinds of file.
            return editorFile ? static_cast<float>(particleInt(d, key)) : particleFloat(d, key);
        };
        // The start radius comes from the maximum and the end radius from the minimum, so with the
        // usual values particles move inwards.
        _startRadius = radiusValue("maxRadius");
        _startRadiusVar = particleFloat(d, "maxRadiusVariance");
        _endRadius = radiusValue("minRadius");
        _endRadiusVar = particleFloat(d, "minRadiusVariance");
        _rotatePerSecond = radiusValue("rotatePerSecond");
        _rotatePerSecondVar = particleFloat(d, "rotatePerSecondVariance");
    } else if (emitterType == static_cast<int>(Mode::GRAVITY)) {
        _emitterMode = Mode::GRAVITY;
        _gravity = Vec2(particleFloat(d, "gravityx"), particleFloat(d, "gravityy"));
        _speed = particleFloat(d, "speed");
        _speedVar = particleFloat(d, "speedVariance");
        _radialAccel = particleFloat(d, "radialAcceleration");
        _radialAccelVar = particleFloat(d, "radialAccelVariance");
        _tangentialAccel = particleFloat(d, "tangentialAcceleration");
        _tangentialAccelVar = particleFloat(d, "tangentialAccelVariance");
        _rotationIsDir = particleKey(d, "rotationIsDir").asBool();
    } else {
        log("ParticleSystem: unknown emitter type %d", emitterType);
        // The fields read so far keep their new values; create() deletes the emitter in this case.
        return false;
    }

    _life = particleFloat(d, "particleLifespan");
    _lifeVar = particleFloat(d, "particleLifespanVariance");
    // Sized so that about the full count is alive once emission has settled: 200 particles living
    // 4 s give 50 a second. The lifespan variance plays no part.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // A batch node supplies the texture.
    if (_batchNode != nullptr) return true;

    // Reached only without a batch node, so a batched emitter keeps its flag, texture and
    // yCoordFlipped. The flag is cleared before the texture is set because setTexture may turn it
    // on, judging by the blend factors read above.
    _opacityModifyRGB = false;
    if (!setTextureFromDictionary(d, directory)) return false;
    auto flipped = d.find("yCoordFlipped");
    // An absent key means 1 here, which is why this does not use particleInt, where it would mean
    // 0.
    _yCoordFlipped = flipped != d.end() ? flipped->second.asInt() : 1;
    return true;
}

// Tries the named file first and the embedded image second. It returns false only when embedded
// text is present but does not decode; having no texture at all counts as success.
bool ParticleSystem::setTextureFromDictionary(const ValueMap& d, const std::string& directory) {
    std::string name = particleKey(d, "textureFileName").asString();
    // The part of the name that the data file decides, as opposed to the caller's directory.
    std::string fromData = name;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        if (!directory.empty()) {
            // The caller's directory replaces the one in the list: with directory "fx/", the name
            // "img/dot.png" becomes "fx/dot.png" and only "dot.png" still counts as coming from
            // the data. With no directory the whole name does.
            fromData = name.substr(slash + 1);
            if (directory != name.substr(0, slash + 1)) name = directory + fromData;
        }
    } else if (!directory.empty() && !name.empty()) {
        name = directory + name;
    }
    // Only the data's part is tested, since the caller's directory may be absolute or contain
    // "..".
    if (!particleTextureNameStaysInside(fromData)) {
        log("ParticleSystem: texture name \"%s\" leaves the resource directories; ignored", fromData.c_str());
        // An empty name skips the file lookup and moves on to the embedded image, so a refused
        // name alone does not fail the emitter.
        name.clear();
    }

    if (!name.empty()) {
        FileUtils* fileUtils = FileUtils::getInstance();
        // A missing file is no error while an embedded image may follow, so the popup is silenced
        // for this one lookup and then put back to whatever it was.
        const bool notify = fileUtils->isPopupNotify();
        fileUtils->setPopupNotify(false);
        Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(name);
        fileUtils->setPopupNotify(notify);
        if (texture != nullptr) {
            setTexture(texture);
            return true;
        }
    }

    auto embedded = d.find("textureImageData");
    if (embedded == d.end()) return true;
    const std::string text = embedded->second.asString();
    if (text.empty()) return true;
    Image* image = decodeParticleImageData(text, particleImageDataLimit());
    // Fails the whole initWithDictionary call, unlike a texture file that cannot be loaded.
    if (image == nullptr) return false;
    // One texture per list and name however many emitters read it.
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(image, _plistFile + name);
    // Balances the reference count of 1 that decodeParticleImageData returned, whether or not a
    // texture came back.
    image->release();
    if (texture != nullptr) setTexture(texture);
    return true;
}

// --- texture and blending -------------------------------------------------------------------------

void ParticleSystem::setTexture(Texture2D* texture) {
    // Setting the same texture again does nothing, so the blend function is not adjusted a second
    // time.
    if (texture == _texture) return;
    // The new texture is retained before the old one is released, so it cannot disappear if the
    // old one was what kept it alive. Null is accepted and simply clears the texture.
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(_texture);
    _texture = texture;
    adjustBlendFuncForTexture();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    if (blendFunc == _blendFunc) return;
    _blendFunc = blendFunc;
    // The function kept may differ from the one passed in: the premultiplied one is exchanged when
    // the current texture has plain alpha.
    adjustBlendFuncForTexture();
}

void ParticleSystem::adjustBlendFuncForTexture() {
    // Without a texture the choice waits; setTexture calls this again once there is one.
    if (_texture == nullptr) return;
    // Only the premultiplied function together with a premultiplied texture turns the flag back
    // on; additive or custom factors leave it off.
    _opacityModifyRGB = false;
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        if (_texture->hasPremultipliedAlpha()) {
            _opacityModifyRGB = true;
        } else {
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        }
    }
}

bool ParticleSystem::isBlendAdditive() const { return _blendFunc == BlendFunc::ADDITIVE; }

// Writes the function directly, without adjustBlendFuncForTexture, so the opacity flag keeps its
// value. Switching off picks the alpha function that fits the texture, or the premultiplied one
// while there is none.
void ParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture != nullptr && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

// --- batch node and capacity ----------------------------------------------------------------------

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) return;
    // Stored without a reference, so the batch node has to outlive this link; setParent clears it
    // when the emitter moves elsewhere.
    _batchNode = batchNode;
    if (batchNode != nullptr) {
        // The total can exceed the arrays, because setTotalParticles here changes the number
        // without allocating. With 150 allocated and a total of 500, only 150 slots are written.
        const int count = std::min<int>(_totalParticles, static_cast<int>(_particleData.maxCount));
        for (int i = 0; i < count; ++i) _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
    }
}

void ParticleSystem::setTotalParticles(int totalParticles) {
    if (totalParticles < 0) {
        log("ParticleSystem: a negative particle count (%d) is ignored", totalParticles);
        return;
    }
    // Only the number changes; the arrays and _allocatedParticles stay as they were. Zero is
    // accepted.
    _totalParticles = totalParticles;
}

// --- scene life -----------------------------------------------------------------------------------

void ParticleSystem::onEnter() {
    if (particleScriptHandledNodeEvent(this, kNodeOnEnter)) return;
    Node::onEnter();
    // Priority 1: after the actions, which may move the emitter this frame.
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::setParent(Node* parent) {
    // Any parent other than the batch node ends the link, including null when the emitter is
    // removed. Being added to the batch node itself keeps it.
    if (_batchNode != nullptr && parent != _batchNode) setBatchNode(nullptr);
    Node::setParent(parent);
}

void ParticleSystem::onExit() {
    if (particleScriptHandledNodeEvent(this, kNodeOnExit)) return;
    // Undoes the scheduling from onEnter. When a script has taken the event over, neither this nor
    // Node::onExit runs.
    unscheduleUpdate();
    Node::onExit();
}

} // namespace tessera
