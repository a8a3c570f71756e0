/*
 * Turns rows of constants into configured emitters. Creation leads through init, which supplies
 * the row's default count, or directly to initWithTotalParticles; both run the base initialisation
 * and then apply the row with the emitter's setters. The base step has to come first, because the
 * emission rate is worked out from the particle total the emitter then holds. The presets share
 * one texture, decoded on first use and afterwards found in the texture cache by its key.
 */
#include "tessera/particles2d/TSParticlePresets.h"

#include <cstddef>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"

namespace tessera {

// particles2d/resources/particle-dot.png, embedded by the build.
extern const unsigned char kParticleDefaultTexturePng[];
extern const size_t kParticleDefaultTexturePngSize;

namespace {

constexpr const char* kParticlePresetTextureKey = "/__firePngData";

// factor × window side + offset, in points.
struct ParticlePresetCoord {
    // A factor of 0 gives a fixed distance in points, and an offset of 0 gives a pure share of the
    // window side.
    float factor;
    float offset;
};

struct ParticlePresetPoint {
    ParticlePresetCoord x;
    ParticlePresetCoord y;
};

// How the emission rate is found: the particle total divided by the life, the total divided by the
// duration, or a constant that ignores the total.
enum class ParticlePresetRate { PER_LIFE, PER_DURATION, FIXED };

// One preset's constants. Values with a "sets" flag off keep what the emitter had.
struct ParticlePresetRow {
    // Used by init() alone; createWithTotalParticles puts the caller's number in its place.
    int defaultCount;
    // A PER_DURATION row divides by this value, so it needs a positive duration, as the
    // explosion's 0.1 is.
    float duration;
    Vec2 gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    // Off is not the same as zero: the meteor has this on with 0 and 0, so zeros are written,
    // while the fire has it off and the tangential setters are not called at all.
    bool setsTangential;
    float tangentialAccel, tangentialAccelVar;
    float angle, angleVar;
    ParticlePresetPoint position;
    // Off for the fireworks alone, whose posVar entry is therefore a filler that is not read.
    bool setsPosVar;
    ParticlePresetPoint posVar;
    float life, lifeVar;
    float startSize, startSizeVar;
    ParticlePresetRate rate;
    // Read for FIXED rows only; the other rows hold 0 here.
    float fixedRate;
    Color4F startColor, startColorVar, endColor, endColorVar;
    // Read only when additiveFirst is off, since that flag has already made the emitter additive.
    bool additive;
    // The sun turns additive before anything else, so its texture never switches
    // opacity-modifies-colour on.
    bool additiveFirst;
};

// The values are indices into kParticlePresets, so their order has to match the order of the rows,
// and PRESET_COUNT has to stay last to equal the number of rows.
enum ParticlePresetKind {
    PRESET_FIRE,
    PRESET_FIREWORKS,
    PRESET_SUN,
    PRESET_GALAXY,
    PRESET_FLOWER,
    PRESET_METEOR,
    PRESET_SPIRAL,
    PRESET_EXPLOSION,
    PRESET_SMOKE,
    PRESET_SNOW,
    PRESET_RAIN,
    PRESET_COUNT
};

constexpr ParticlePresetPoint kPresetCentre{{0.5f, 0}, {0.5f, 0}};
constexpr ParticlePresetPoint kPresetNoVariance{{0, 0}, {0, 0}};
// Serves both as a fully transparent colour and as a colour variance of nothing.
constexpr Color4F kPresetClear(0, 0, 0, 0);
// Opaque, yet in the additive rows a particle that ends in black still fades from view, because
// adding black changes nothing on screen.
constexpr Color4F kPresetBlack(0, 0, 0, 1);
// Used as a variance, its alpha of 0 keeps the alpha at its base value while the three colour
// channels vary.
constexpr Color4F kPresetHalfGrey(0.5f, 0.5f, 0.5f, 0);

// The rows are filled by position, so a field added to or moved within ParticlePresetRow shifts
// the meaning of every later value. Most neighbours are plain floats, and two that are swapped
// still compile.
const ParticlePresetRow kParticlePresets[] = {
    // fire
    {250, -1, Vec2(0, 0), 60, 20, 0, 0, false, 0, 0, 90, 10, {{0.5f, 0}, {0, 60}}, true, {{0, 40}, {0, 20}}, 3,
     0.25f, 54, 10, ParticlePresetRate::PER_LIFE, 0, Color4F(0.76f, 0.25f, 0.12f, 1), kPresetClear, kPresetBlack,
     kPresetClear, true, false},
    // fireworks
    {1500, -1, Vec2(0, -90), 180, 50, 0, 0, false, 0, 0, 90, 20, kPresetCentre, false, kPresetNoVariance, 3.5f, 1, 8,
     2, ParticlePresetRate::PER_LIFE, 0, Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0.1f),
     Color4F(0.1f, 0.1f, 0.1f, 0.2f), Color4F(0.1f, 0.1f, 0.1f, 0.2f), false, false},
    // sun
    {350, -1, Vec2(0, 0), 20, 5, 0, 0, false, 0, 0, 90, 360, kPresetCentre, true, kPresetNoVariance, 1, 0.5f, 30, 10,
     ParticlePresetRate::PER_LIFE, 0, Color4F(0.76f, 0.25f, 0.12f, 1), kPresetClear, kPresetBlack, kPresetClear, true,
     true},
    // galaxy
    {200, -1, Vec2(0, 0), 60, 10, -80, 0, true, 80, 0, 90, 360, kPresetCentre, true, kPresetNoVariance, 4, 1, 37, 10,
     ParticlePresetRate::PER_LIFE, 0, Color4F(0.12f, 0.25f, 0.76f, 1), kPresetClear, kPresetBlack, kPresetClear, true,
     false},
    // flower
    {250, -1, Vec2(0, 0), 80, 10, -60, 0, true, 15, 0, 90, 360, kPresetCentre, true, kPresetNoVariance, 4, 1, 30, 10,
     ParticlePresetRate::PER_LIFE, 0, Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0.5f, 0.5f, 0.5f, 0.5f), kPresetBlack,
     kPresetClear, true, false},
    // meteor
    {150, -1, Vec2(-200, 200), 15, 5, 0, 0, true, 0, 0, 90, 360, kPresetCentre, true, kPresetNoVariance, 2, 1, 60, 10,
     ParticlePresetRate::PER_LIFE, 0, Color4F(0.2f, 0.4f, 0.7f, 1), Color4F(0, 0, 0.2f, 0.1f), kPresetBlack,
     kPresetClear, true, false},
    // spiral
    {500, -1, Vec2(0, 0), 150, 0, -380, 0, true, 45, 0, 90, 0, kPresetCentre, true, kPresetNoVariance, 12, 0, 20, 0,
     ParticlePresetRate::PER_LIFE, 0, Color4F(0.5f, 0.5f, 0.5f, 1), kPresetHalfGrey, Color4F(0.5f, 0.5f, 0.5f, 1),
     kPresetHalfGrey, false, false},
    // explosion
    {700, 0.1f, Vec2(0, 0), 70, 40, 0, 0, true, 0, 0, 90, 360, kPresetCentre, true, kPresetNoVariance, 5, 2, 15, 10,
     ParticlePresetRate::PER_DURATION, 0, Color4F(0.7f, 0.1f, 0.2f, 1), kPresetHalfGrey, kPresetHalfGrey,
     kPresetHalfGrey, false, false},
    // smoke
    {200, -1, Vec2(0, 0), 25, 10, 0, 0, false, 0, 0, 90, 5, {{0.5f, 0}, {0, 0}}, true, {{0, 20}, {0, 0}}, 4, 1, 60,
     10, ParticlePresetRate::PER_LIFE, 0, Color4F(0.8f, 0.8f, 0.8f, 1), Color4F(0.02f, 0.02f, 0.02f, 0), kPresetBlack,
     kPresetClear, false, false},
    // snow
    {700, -1, Vec2(0, -1), 5, 1, 0, 1, true, 0, 1, -90, 5, {{0.5f, 0}, {1, 10}}, true, {{0.5f, 0}, {0, 0}}, 45, 15, 10,
     5, ParticlePresetRate::FIXED, 10, Color4F(1, 1, 1, 1), kPresetClear, Color4F(1, 1, 1, 0), kPresetClear, false,
     false},
    // rain
    {1000, -1, Vec2(10, -10), 130, 30, 0, 1, true, 0, 1, -90, 5, {{0.5f, 0}, {1, 0}}, true, {{0.5f, 0}, {0, 0}}, 4.5f,
     0, 4, 2, ParticlePresetRate::FIXED, 20, Color4F(0.7f, 0.8f, 1, 1), kPresetClear, Color4F(0.7f, 0.8f, 1, 0.5f),
     kPresetClear, false, false},
};
// This checks the number of rows only; two rows in the wrong order would pass and give one emitter
// the other's constants.
static_assert(sizeof(kParticlePresets) / sizeof(kParticlePresets[0]) == PRESET_COUNT, "one row per preset");

// Serves positions and position variances alike. For snow in a 480 by 320 window the position is
// (0.5 * 480 + 0, 1 * 320 + 10) = (240, 330), ten points above the top edge, and the variance is
// (240, 0), half the width to either side.
Vec2 particlePresetPoint(const ParticlePresetPoint& point, const Size& window) {
    return Vec2(point.x.factor * window.width + point.x.offset, point.y.factor * window.height + point.y.offset);
}

// The soft dot every preset draws, decoded once into the texture cache; null when the
// embedded image does not decode.
Texture2D* particlePresetTexture() {
    TextureCache* cache = EngineServices::getInstance()->getTextureCache();
    // A hit skips the decoding, so the embedded image is normally unpacked for the first preset
    // only.
    if (Texture2D* texture = cache->getTextureForKey(kParticlePresetTextureKey)) return texture;
    Image* image = new (std::nothrow) Image();
    if (image == nullptr) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithImageData(kParticleDefaultTexturePng, static_cast<ssize_t>(kParticleDefaultTexturePngSize))) {
        texture = cache->addImage(image, kParticlePresetTextureKey);
    } else {
        // Nothing is cached on this path, so the next preset tries again and logs again.
        log("ParticleSystem: the default particle texture does not decode");
    }
    // Drops this function's own reference whether or not the decode worked. The texture is
    // returned without a reference for the caller; the emitter takes its own in setTexture.
    image->release();
    return texture;
}

void applyParticlePreset(ParticleSystemQuad* emitter, const ParticlePresetRow& row) {
    // With the additive function already in place, adjustBlendFuncForTexture does not see the
    // premultiplied function when the texture arrives, and so leaves the opacity flag off.
    if (row.additiveFirst) emitter->setBlendAdditive(true);
    const Size& window = EngineServices::getInstance()->getWinSize();
    emitter->setDuration(row.duration);
    emitter->setEmitterMode(ParticleSystem::Mode::GRAVITY);
    emitter->setGravity(row.gravity);
    emitter->setSpeed(row.speed);
    emitter->setSpeedVar(row.speedVar);
    emitter->setRadialAccel(row.radialAccel);
    emitter->setRadialAccelVar(row.radialAccelVar);
    if (row.setsTangential) {
        emitter->setTangentialAccel(row.tangentialAccel);
        emitter->setTangentialAccelVar(row.tangentialAccelVar);
    }
    emitter->setAngle(row.angle);
    emitter->setAngleVar(row.angleVar);
    emitter->setPosition(particlePresetPoint(row.position, window));
    if (row.setsPosVar) emitter->setPosVar(particlePresetPoint(row.posVar, window));
    emitter->setLife(row.life);
    emitter->setLifeVar(row.lifeVar);
    emitter->setStartSize(row.startSize);
    emitter->setStartSizeVar(row.startSizeVar);
    emitter->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    // Read from the emitter and not from row.defaultCount, so the rate follows the caller's count:
    // fire with its default 250 emits 250 / 3, about 83 a second, and with 60 it emits 20.
    const float total = static_cast<float>(emitter->getTotalParticles());
    switch (row.rate) {
    case ParticlePresetRate::PER_LIFE: emitter->setEmissionRate(total / row.life); break;
    // For the explosion 700 / 0.1 = 7000 a second, which sends out the whole count within its 0.1
    // s.
    case ParticlePresetRate::PER_DURATION: emitter->setEmissionRate(total / row.duration); break;
    // The count then acts only as a ceiling: snow at 10 a second with a mean life of 45 s has
    // about 450 particles alive, below its default of 700.
    case ParticlePresetRate::FIXED: emitter->setEmissionRate(row.fixedRate); break;
    }
    emitter->setStartColor(row.startColor);
    emitter->setStartColorVar(row.startColorVar);
    emitter->setEndColor(row.endColor);
    emitter->setEndColorVar(row.endColorVar);

    // Without the texture the emitter keeps what it had, and its initialisation still succeeds.
    if (Texture2D* texture = particlePresetTexture()) emitter->setTexture(texture);
    // This follows the texture because setBlendAdditive(false) chooses its function from the
    // texture's alpha. It does not touch the opacity flag that setting the texture may have turned
    // on.
    if (!row.additiveFirst) emitter->setBlendAdditive(row.additive);
}

} // namespace

// Each preset: creation, its default count and its row of constants.
#define TS_PARTICLE_PRESET(Name, Kind)                                                                    \
    Name* Name::create() {                                                                                \
        auto* emitter = new (std::nothrow) Name();                                                        \
        return emitter == nullptr ? nullptr : created(emitter, emitter->init());                          \
    }                                                                                                     \
    Name* Name::createWithTotalParticles(int numberOfParticles) {                                         \
        auto* emitter = new (std::nothrow) Name();                                                        \
        return emitter == nullptr                                                                         \
                   ? nullptr                                                                              \
                   : created(emitter, emitter->initWithTotalParticles(numberOfParticles));                \
    }                                                                                                     \
    Name::~Name() = default;                                                                              \
    bool Name::init() { return initWithTotalParticles(kParticlePresets[Kind].defaultCount); }             \
    bool Name::initWithTotalParticles(int numberOfParticles) {                                            \
        if (!ParticleSystemQuad::initWithTotalParticles(numberOfParticles)) return false;                 \
        applyParticlePreset(this, kParticlePresets[Kind]);                                                \
        return true;                                                                                      \
    }

// Each use pairs a class with its row, and nothing checks that the two belong together. The
// generated init() forwards to initWithTotalParticles, so both ways of creating an emitter apply
// the same row.
TS_PARTICLE_PRESET(ParticleFire, PRESET_FIRE)
TS_PARTICLE_PRESET(ParticleFireworks, PRESET_FIREWORKS)
TS_PARTICLE_PRESET(ParticleSun, PRESET_SUN)
TS_PARTICLE_PRESET(ParticleGalaxy, PRESET_GALAXY)
TS_PARTICLE_PRESET(ParticleFlower, PRESET_FLOWER)
TS_PARTICLE_PRESET(ParticleMeteor, PRESET_METEOR)
TS_PARTICLE_PRESET(ParticleSpiral, PRESET_SPIRAL)
TS_PARTICLE_PRESET(ParticleExplosion, PRESET_EXPLOSION)
TS_PARTICLE_PRESET(ParticleSmoke, PRESET_SMOKE)
TS_PARTICLE_PRESET(ParticleSnow, PRESET_SNOW)
TS_PARTICLE_PRESET(ParticleRain, PRESET_RAIN)

#undef TS_PARTICLE_PRESET

} // namespace tessera
