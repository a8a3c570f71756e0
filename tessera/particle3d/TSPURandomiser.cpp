/*
 * Adds random offsets to particles on selected frames only. preUpdate runs a timer and raises
 * _update when a step is due, applyToParticle acts on the particles it is given while that flag is
 * up, and postUpdate lowers it, so the three must be called in that order within a frame. The
 * translator sets the bounds, the mode and the step from script properties.
 */
#include "tessera/particle3d/TSPURandomiser.h"

#include <cstdlib>
#include <new>

#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

namespace {
// One C library draw mapped to [-1, 1).
float puRandomiserSpread() { return 2.f * (static_cast<float>(std::rand()) * 4.656613e-10f) - 1.f; }
} // namespace

PURandomiser* PURandomiser::create() { return autoreleased(new (std::nothrow) PURandomiser()); }

void PURandomiser::setTimeStep(float timeStep) {
    _timeStep = timeStep;
    _timeSinceLastUpdate = timeStep;
}

void PURandomiser::preUpdate(float deltaTime) {
    auto* system = static_cast<PUParticleSystem3D*>(_particleSystem);
    if (system == nullptr || system->getAliveParticleCount() < 1) return;
    _timeSinceLastUpdate += deltaTime;
    // At most one step is taken off per frame and the rest is carried over: with a step of 0.1 and
    // an empty timer, a frame of 0.35 leaves 0.25, so the next frame steps too. With a step of 0,
    // a positive delta is enough.
    if (_timeSinceLastUpdate > _timeStep) {
        _timeSinceLastUpdate -= _timeStep;
        _update = true;
    }
}

void PURandomiser::applyToParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (!_update) return;
    if (_randomDirection) {
        // Separate statements fix which draw goes to which axis; the order of evaluation inside
        // one constructor call would be unspecified.
        const float x = _maxDeviationX * puRandomiserSpread();
        const float y = _maxDeviationY * puRandomiserSpread();
        const float z = _maxDeviationZ * puRandomiserSpread();
        particle->direction += Vec3(x, y, z);
        return;
    }
    if (particle->freezed) return;
    // With a deviation of 2 and a scale of 3 the offset lies in [-6, 6); direction mode leaves the
    // scale out.
    const float x = _affectorScale.x * _maxDeviationX * puRandomiserSpread();
    const float y = _affectorScale.y * _maxDeviationY * puRandomiserSpread();
    const float z = _affectorScale.z * _maxDeviationZ * puRandomiserSpread();
    particle->position += Vec3(x, y, z);
}

void PURandomiser::postUpdate(float /*deltaTime*/) { _update = false; }

void PURandomiser::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PURandomiser*>(affector);
    if (target == nullptr) return;
    target->_maxDeviationX = _maxDeviationX;
    target->_maxDeviationY = _maxDeviationY;
    target->_maxDeviationZ = _maxDeviationZ;
    // Goes through the setter so that the copy's timer is filled as well.
    target->setTimeStep(_timeStep);
    target->_randomDirection = _randomDirection;
}

bool PURandomiserTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* randomiser = ownerOf<PURandomiser>(node);
    if (randomiser == nullptr) return false;
    const std::string& name = property->name;
    float value = 0.f;
    if (nameIs(name, "use_direction", "rand_aff_direction")) {
        bool flag = false;
        if (!readBool(compiler, property, &flag)) return false;
        randomiser->setRandomDirection(flag);
        return true;
    }
    void (PURandomiser::*setter)(float) = nullptr;
    if (nameIs(name, "max_deviation_x", "rand_aff_max_deviation_x")) setter = &PURandomiser::setMaxDeviationX;
    if (nameIs(name, "max_deviation_y", "rand_aff_max_deviation_y")) setter = &PURandomiser::setMaxDeviationY;
    if (nameIs(name, "max_deviation_z", "rand_aff_max_deviation_z")) setter = &PURandomiser::setMaxDeviationZ;
    if (nameIs(name, "time_step", "rand_aff_time_step")) setter = &PURandomiser::setTimeStep;
    if (setter == nullptr || !readReal(compiler, property, &value)) return false;
    (randomiser->*setter)(value);
    return true;
}

} // namespace tessera
