#pragma once
// Shared by the particle tests: fixture paths, emitters with a fixed configuration and
// quad read-outs; textures of one colour come from the sprite tests' solidTexture.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tessera/director/TSDirector.h"
#include "tessera/core/TSValue.h"
#include "tessera/particles2d/TSParticleSystem.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "scene2d/SpriteTestSupport.h"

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
