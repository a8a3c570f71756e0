#pragma once
// Shared by the particle tests: fixture paths, emitters with a fixed configuration,
// textures of one colour and quad read-outs.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tessera/core/TSDirector.h"
#include "tessera/core/TSValue.h"
#include "tessera/particles2d/TSParticleSystem.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"

namespace tessera {
namespace testing {

inline std::string particleFixture(const std::string& name) {
    return std::string(TESSERA_TEST_FIXTURES) + "/" + name;
}

// Makes the fixtures directory a search path for the test's lifetime.
class ParticleFixturePath {
public:
    ParticleFixturePath() : _saved(FileUtils::getInstance()->getSearchPaths()) {
        FileUtils::getInstance()->addSearchPath(std::string(TESSERA_TEST_FIXTURES) + "/", true);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    ~ParticleFixturePath() {
        FileUtils::getInstance()->setSearchPaths(_saved);
        FileUtils::getInstance()->purgeCachedEntries();
    }

private:
    std::vector<std::string> _saved;
};

// A cached texture of one colour, w x h pixels, under `key`.
inline Texture2D* particleSolidTexture(const std::string& key, int w, int h, Color4B color, bool premultiplied) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    cache->removeTextureForKey(key);
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = color.a;
    }
    Image* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8, premultiplied);
    Texture2D* texture = cache->addImage(image, key);
    image->release();
    return texture;
}

// Every birth the same: no variance, so each particle is predictable. Gravity mode,
// life 10 s, size 10, white, born at the emitter's origin and not moving.
inline void particlePlainConfig(ParticleSystem* emitter) {
    emitter->setEmitterMode(ParticleSystem::Mode::GRAVITY);
    emitter->setLife(10);
    emitter->setLifeVar(0);
    emitter->setStartSize(10);
    emitter->setStartSizeVar(0);
    emitter->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    emitter->setStartColor(Color4F(1, 1, 1, 1));
    emitter->setStartColorVar(Color4F(0, 0, 0, 0));
    emitter->setEndColor(Color4F(1, 1, 1, 1));
    emitter->setEndColorVar(Color4F(0, 0, 0, 0));
    emitter->setSpeed(0);
    emitter->setSpeedVar(0);
    emitter->setAngle(0);
    emitter->setAngleVar(0);
    emitter->setPosVar(Vec2::ZERO);
    emitter->setDuration(ParticleSystem::DURATION_INFINITY);
}

// Whether all four corners of a quad sit at the origin.
inline bool particleQuadCollapsed(const V3F_C4B_T2F_Quad& quad) {
    for (const V3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        if (v->vertices.x != 0 || v->vertices.y != 0) return false;
    }
    return true;
}

} // namespace testing
} // namespace tessera
