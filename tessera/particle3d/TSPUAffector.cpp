/*
 * Handles the steps that affectors share around their per-particle work. processParticle is the
 * entry for a particle: it runs the first-particle hook, drops particles of excluded emitters and
 * passes the rest to the virtual applyToParticle. Derived classes can call the position and
 * weighting helpers from that work. The position helper reads the owning system's current
 * placement on each call, so its result follows a moving or turning system.
 */
#include "tessera/particle3d/TSPUAffector.h"

#include <algorithm>

#include "tessera/core/math/TSMat4.h"
#include "tessera/particle3d/TSPUEmitter.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

void PUAffector::affectParticle(Particle3D* /*particle*/, float /*deltaTime*/) {}

void PUAffector::copyAttributesTo(PUAffector* affector) {
    if (affector == nullptr) return;
    affector->_name = _name;
    affector->_affectorType = _affectorType;
    affector->_position = _position;
    affector->_isEnabled = _isEnabled;
    affector->_particleSystem = _particleSystem;
    affector->_affectorScale = _affectorScale;
    affector->_affectSpecialisation = _affectSpecialisation;
    affector->_excludedEmitters = _excludedEmitters;
}

void PUAffector::processParticle(PUParticle3D* particle, float deltaTime, bool firstParticle) {
    // The hook comes before the exclusion test, so it still runs when the frame's first particle
    // belongs to an excluded emitter.
    if (firstParticle) firstParticleUpdate(particle, deltaTime);
    if (!_excludedEmitters.empty() && particle->parentEmitter != nullptr) {
        const std::string& emitterName = particle->parentEmitter->getName();
        if (std::find(_excludedEmitters.begin(), _excludedEmitters.end(), emitterName) != _excludedEmitters.end()) {
            return;
        }
    }
    applyToParticle(particle, deltaTime);
}

// The returned reference is to a member that the next call overwrites; copy it if an older value
// is still needed.
const Vec3& PUAffector::getDerivedPosition() {
    auto* system = static_cast<PUParticleSystem3D*>(_particleSystem);
    if (system == nullptr) {
        _derivedPosition = _position;
        return _derivedPosition;
    }
    Mat4 rotation;
    Mat4::createRotation(system->getDerivedOrientation(), &rotation);
    Vec3 turned;
    // The w of 0 makes this a direction, so only rotation applies; the system's position is added
    // afterwards.
    rotation.transformVector(_position.x * _affectorScale.x, _position.y * _affectorScale.y,
                             _position.z * _affectorScale.z, 0.f, &turned);
    _derivedPosition = system->getDerivedPosition() + turned;
    return _derivedPosition;
}

float PUAffector::calculateAffectSpecialisationFactor(const PUParticle3D* particle) const {
    if (particle == nullptr) return 1.f;
    // At a timeFraction of 0.25 the increasing mode gives 0.25 and the decreasing mode 0.75.
    if (_affectSpecialisation == AFSP_TTL_INCREASE) return particle->timeFraction;
    if (_affectSpecialisation == AFSP_TTL_DECREASE) return 1.f - particle->timeFraction;
    return 1.f;
}

void PUAffector::addEmitterToExclude(const std::string& emitterName) {
    if (std::find(_excludedEmitters.begin(), _excludedEmitters.end(), emitterName) == _excludedEmitters.end()) {
        _excludedEmitters.push_back(emitterName);
    }
}

} // namespace tessera
