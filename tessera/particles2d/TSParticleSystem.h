#pragma once
// The 2D particle emitter: its configuration, every live particle as a structure of
// arrays, and their life from frame to frame (emission, ageing, motion). It draws
// nothing itself: ParticleSystemQuad turns the particles into quads.

#include <cstdint>
#include <string>

#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class ParticleBatchNode;
class Texture2D;

// All live particles, one array per attribute: element i of every array belongs to
// particle i. The 26 arrays share one allocation.
class ParticleData {
public:
    float* posx;
    float* posy;
    // Where the particle's reference point was at birth; its meaning follows the
    // emitter's position type.
    float* startPosX;
    float* startPosY;

    float* colorR;  // 0 to 1
    float* colorG;
    float* colorB;
    float* colorA;
    float* deltaColorR;  // per second
    float* deltaColorG;
    float* deltaColorB;
    float* deltaColorA;

    float* size;  // points
    float* deltaSize;
    float* rotation;  // degrees
    float* deltaRotation;
    float* timeToLive;  // seconds
    // The particle's quad inside its emitter's block of a batch node's atlas.
    unsigned int* atlasIndex;

    struct {
        float* dirX;  // velocity, points per second
        float* dirY;
        float* radialAccel;
        float* tangentialAccel;
    } gravity;

    struct {
        float* angle;  // radians
        float* angularSpeed;  // radians per second
        float* radius;
        float* deltaRadius;
    } radial;

    unsigned int maxCount;

    ParticleData();
    ~ParticleData();

    // Counts come from data files. No screen shows more particles than this, and the arrays
    // for more (over 200 bytes a particle with its quad) would take gigabytes.
    static constexpr int MAX_COUNT = 1 << 20;

    // Allocates every array with `count` elements (not zeroed). Arrays held before are
    // not freed: call release first. A count of 0 gives no arrays and succeeds; a count
    // above MAX_COUNT fails.
    bool init(int count);
    void release();
    unsigned int getMaxCount() const { return maxCount; }
    // Copies particle `source` over particle `destination` in every array.
    void copyParticle(int destination, int source);
    // Exchanges the arrays of two holders.
    void swap(ParticleData& other);

private:
    static constexpr int FLOAT_ARRAYS = 25;
    // Every float array, for init, release and swap.
    void floatArrays(float** (&arrays)[FLOAT_ARRAYS]);

    void* _block;  // malloc'ed: the 25 float arrays, then the atlas indices

    ParticleData(const ParticleData&) = delete;
    ParticleData& operator=(const ParticleData&) = delete;
};

class ParticleSystem : public Node, public TextureProtocol {
public:
    // Plain integers in fields, property lists and scripts.
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    enum class PositionType {
        FREE = 0,      // particles stay where they were born when the emitter moves
        RELATIVE = 1,  // they follow the emitter's parent, not the emitter's own moves
        GROUPED = 2,   // they move with the emitter
    };
    static constexpr float DURATION_INFINITY = -1.f;
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.f;
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.f;

    // Autoreleased; null when initialisation fails.
    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);

    // --- virtual operations of Node -------------------------------------------------
    ~ParticleSystem() override;
    std::string getDescription() const override;
    void onEnter() override;
    void onExit() override;
    // Taken out of its batch node, whatever took it out, it no longer names the batch.
    void setParent(Node* parent) override;
    // Emission, ageing, removal and motion; dt in seconds.
    void update(float dt) override;
    void setOpacityModifyRGB(bool opacityModifyRGB) override { _opacityModifyRGB = opacityModifyRGB; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    // initWithTotalParticles(150).
    bool init() override;

    // --- the emitter's own virtual operations, in their fixed order ----------------
    virtual void updateParticleQuads() {}
    virtual void postStep() {}
    // update(0): refreshes positions and quads without advancing time.
    virtual void updateWithNoTime();
    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }

    // The mode accessors work whatever the current mode is.
    virtual const Vec2& getGravity() const { return _gravity; }
    virtual void setGravity(const Vec2& gravity) { _gravity = gravity; }
    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }
    virtual float getSpeedVar() const { return _speedVar; }
    virtual void setSpeedVar(float speedVar) { _speedVar = speedVar; }
    virtual float getTangentialAccel() const { return _tangentialAccel; }
    virtual void setTangentialAccel(float t) { _tangentialAccel = t; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
    virtual void setTangentialAccelVar(float t) { _tangentialAccelVar = t; }
    virtual float getRadialAccel() const { return _radialAccel; }
    virtual void setRadialAccel(float t) { _radialAccel = t; }
    virtual float getRadialAccelVar() const { return _radialAccelVar; }
    virtual void setRadialAccelVar(float t) { _radialAccelVar = t; }
    virtual bool getRotationIsDir() const { return _rotationIsDir; }
    virtual void setRotationIsDir(bool t) { _rotationIsDir = t; }
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float startRadius) { _startRadius = startRadius; }
    virtual float getStartRadiusVar() const { return _startRadiusVar; }
    virtual void setStartRadiusVar(float startRadiusVar) { _startRadiusVar = startRadiusVar; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float endRadius) { _endRadius = endRadius; }
    virtual float getEndRadiusVar() const { return _endRadiusVar; }
    virtual void setEndRadiusVar(float endRadiusVar) { _endRadiusVar = endRadiusVar; }
    // Degrees per second.
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { _rotatePerSecondVar = degrees; }

    virtual bool isActive() const { return _isActive; }
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);
    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    // Not retained. Numbers the atlas indices 0 to total - 1 when joining one.
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    virtual int getTotalParticles() const { return _totalParticles; }
    virtual void setTotalParticles(int totalParticles);
    Texture2D* getTexture() const override { return _texture; }
    // Retains the new texture and adjusts the blend function to its alpha.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual bool initWithTotalParticles(int numberOfParticles);
    virtual void adjustBlendFuncForTexture();
    // --- end of the virtual operations ---------------------------------------------

    // The property-list file's keys; false for an unknown emitter type or embedded
    // image data that does not decode. `directory` prefixes texture names.
    bool initWithFile(const std::string& plistFile);
    bool initWithDictionary(const ValueMap& dictionary);
    bool initWithDictionary(const ValueMap& dictionary, const std::string& directory);

    // Births `count` particles at the end of the live range, clamped to the room left.
    void addParticles(int count);
    // Emission ends; live particles finish their lives.
    void stopSystem();
    // Emission restarts; every live particle dies at the next update.
    void resetSystem();
    bool isFull() const { return _particleCount == _totalParticles; }

    // Full path of the property list it was loaded from.
    const std::string& getResourceFile() const { return _plistFile; }
    int getParticleCount() const { return _particleCount; }
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& position) { _sourcePosition = position; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& posVar) { _posVar = posVar; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float startSize) { _startSize = startSize; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float sizeVar) { _startSizeVar = sizeVar; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float endSize) { _endSize = endSize; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float sizeVar) { _endSizeVar = sizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float pinVar) { _startSpinVar = pinVar; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float endSpin) { _endSpin = endSpin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float endSpinVar) { _endSpinVar = endSpinVar; }
    // Particles per second.
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    // First quad of this emitter inside its batch node's atlas.
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int index) { _atlasIndex = index; }
    float getElapsed() const { return _elapsed; }
    float getEmitCounter() const { return _emitCounter; }
    const std::string& getConfigName() const { return _configName; }
    // 1, or -1 to mirror the motion on y.
    int getYCoordFlipped() const { return _yCoordFlipped; }
    int getAllocatedParticles() const { return _allocatedParticles; }
    const ParticleData& getParticleData() const { return _particleData; }

protected:
    ParticleSystem();

    // Texture of the dictionary: a file named by "textureFileName", else the image in
    // "textureImageData"; false only for embedded data that does not decode.
    bool setTextureFromDictionary(const ValueMap& dictionary, const std::string& directory);
    // Where new particles' reference point is and where quads are placed from.
    Vec2 currentPosition() const;

    bool _isAutoRemoveOnFinish;
    std::string _plistFile;
    float _elapsed;

    // Gravity mode.
    Vec2 _gravity;
    float _speed;
    float _speedVar;
    float _tangentialAccel;
    float _tangentialAccelVar;
    float _radialAccel;
    float _radialAccelVar;
    bool _rotationIsDir;
    // Radius mode.
    float _startRadius;
    float _startRadiusVar;
    float _endRadius;
    float _endRadiusVar;
    float _rotatePerSecond;  // degrees
    float _rotatePerSecondVar;

    ParticleData _particleData;
    std::string _configName;
    // Fractional particles owed by the emission clock, in seconds of emission.
    float _emitCounter;
    ParticleBatchNode* _batchNode;  // not retained
    int _atlasIndex;
    int _allocatedParticles;
    bool _isActive;
    int _particleCount;
    float _duration;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life;
    float _lifeVar;
    float _angle;  // degrees
    float _angleVar;
    Mode _emitterMode;
    float _startSize;
    float _startSizeVar;
    float _endSize;
    float _endSizeVar;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin;  // degrees
    float _startSpinVar;
    float _endSpin;
    float _endSpinVar;
    float _emissionRate;
    int _totalParticles;
    Texture2D* _texture;  // retained
    BlendFunc _blendFunc;
    bool _opacityModifyRGB;
    int _yCoordFlipped;
    PositionType _positionType;

private:
    void emit(float dt);
    // Removes dead particles; false when the emitter removed itself from its parent.
    bool removeDeadParticles();
    void moveParticles(float dt);

    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;
};

} // namespace tessera
