/*
 * Changes particle direction or position once per frame and fills the affectors' settings from
 * script properties. In preUpdate the linear and sine forces work out a vector for the whole
 * frame, gravity refreshes its centre and the line affector decides whether this frame makes
 * particles jump; applyToParticle then uses that shared state for each particle. For this reason
 * preUpdate has to come before the particles, and the line affector also needs firstParticleUpdate
 * before them and postUpdate after them. The translators accept two spellings for most properties
 * and call the setters only once a value has been read.
 */
#include "tessera/particle3d/TSPUForceAffector.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSRandom.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

namespace {
// rand() scaled to [0, 1).
float lineAffectorRandom() { return static_cast<float>(std::rand()) * (1.f / 2147483648.f); }
} // namespace

// _scaledVector is left out because the linear and sine forces recompute it in each preUpdate.
void PUBaseForceAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUBaseForceAffector*>(affector);
    if (target == nullptr) return;
    target->_forceVector = _forceVector;
    target->_forceApplication = _forceApplication;
}

// ---- jet ----

PUJetAffector* PUJetAffector::create() { return autoreleased(new (std::nothrow) PUJetAffector()); }

// A new jet owns a constant acceleration of 1, so it works before a script sets one.
PUJetAffector::PUJetAffector() {
    auto* fixed = new PUDynamicAttributeFixed();
    fixed->setValue(1.f);
    _dynAcceleration = fixed;
}

PUJetAffector::~PUJetAffector() { delete _dynAcceleration; }

void PUJetAffector::setDynAcceleration(PUDynamicAttribute* attribute) {
    // Setting the attribute already held must do nothing: the delete below would otherwise leave
    // the member pointing at freed memory.
    if (attribute == _dynAcceleration) return;
    delete _dynAcceleration;
    _dynAcceleration = attribute;
}

void PUJetAffector::applyToParticle(PUParticle3D* particle, float deltaTime) {
    _scaled = PUDynamicAttributeHelper::calculateDynamicValue(_dynAcceleration, particle->timeFraction) * deltaTime;
    const Vec3& direction = particle->direction;
    const bool still = direction.x == 0.f && direction.y == 0.f && direction.z == 0.f;
    // A particle at rest has no direction to speed up along, so its original direction is used.
    // The vector is not normalised, so the gain is proportional to speed: direction (0, 2, 0),
    // acceleration 1 and a step of 0.1 give (0, 2.2, 0).
    const Vec3 along = still ? particle->originalDirection : direction;
    particle->direction += along * _scaled;
}

void PUJetAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUJetAffector*>(affector);
    if (target == nullptr) return;
    // The target gets its own clone, as both destructors would otherwise delete the same
    // attribute.
    target->setDynAcceleration(_dynAcceleration != nullptr ? _dynAcceleration->clone() : nullptr);
}

// ---- linear force ----

PULinearForceAffector* PULinearForceAffector::create() {
    return autoreleased(new (std::nothrow) PULinearForceAffector());
}

void PULinearForceAffector::preUpdate(float deltaTime) { _scaledVector = _forceVector * deltaTime; }

void PULinearForceAffector::applyToParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (_forceApplication == FA_ADD) {
        particle->direction += _scaledVector * calculateAffectSpecialisationFactor(particle);
    } else {
        // Averaging uses neither the frame time nor the specialisation factor: direction (4, 0, 0)
        // and force (0, 2, 0) give (2, 1, 0), and each further frame halves the remaining
        // difference.
        particle->direction = (particle->direction + _forceVector) * 0.5f;
    }
}

// ---- gravity ----

PUGravityAffector* PUGravityAffector::create() { return autoreleased(new (std::nothrow) PUGravityAffector()); }

// The returned position is dropped; the call is made for _derivedPosition, which applyToParticle
// reads for each particle.
void PUGravityAffector::preUpdate(float /*deltaTime*/) { getDerivedPosition(); }

void PUGravityAffector::applyToParticle(PUParticle3D* particle, float deltaTime) {
    const Vec3 offset = _derivedPosition - particle->position;
    const float squared = offset.dot(offset);
    // A particle exactly at the centre has no direction to be pulled in, and the division below
    // would be by zero.
    if (squared <= 0.f) return;
    auto* system = static_cast<PUParticleSystem3D*>(_particleSystem);
    const float velocityScale = system != nullptr ? system->getParticleSystemScaleVelocity() : 1.f;
    const float force = velocityScale * _gravity * particle->mass * _mass / squared;
    // The offset keeps its length, so the pull falls with the distance and not with its square:
    // with all other factors at 1, a distance of 2 gives 2 / 4 = 0.5 and a distance of 4 gives 4 /
    // 16 = 0.25.
    particle->direction += offset * (force * deltaTime * calculateAffectSpecialisationFactor(particle));
}

void PUGravityAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    if (auto* target = dynamic_cast<PUGravityAffector*>(affector)) target->_gravity = _gravity;
}

// ---- sine force, line ----

PUSineForceAffector* PUSineForceAffector::create() {
    PUSineForceAffector* affector = autoreleased(new (std::nothrow) PUSineForceAffector());
    if (affector != nullptr) affector->setAffectorType("SineForce");
    return affector;
}

void PUSineForceAffector::setFrequencyMax(float frequencyMax) {
    _frequencyMax = frequencyMax;
    _frequency = frequencyMax;
}

void PUSineForceAffector::setFrequencyMin(float frequencyMin) {
    _frequencyMin = frequencyMin;
    // Only the working frequency follows a minimum above the maximum; _frequencyMax itself is
    // unchanged.
    if (frequencyMin > _frequencyMax) _frequency = frequencyMin;
}

void PUSineForceAffector::copyAttributesTo(PUAffector* affector) {
    PUBaseForceAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUSineForceAffector*>(affector);
    if (target == nullptr) return;
    target->_frequencyMin = _frequencyMin;
    target->_frequencyMax = _frequencyMax;
    // Working frequency and angle are copied too, so the copy goes on at the same point of the
    // wave.
    target->_frequency = _frequency;
    target->_angle = _angle;
}

void PUSineForceAffector::preUpdate(float deltaTime) {
    _angle += _frequency * deltaTime;
    // The wave is taken before the restart below, so the frame that passes a full turn still uses
    // its own angle. In the second half of a turn the sine is negative and the added force points
    // backwards.
    const auto wave = static_cast<float>(std::sin(static_cast<double>(_angle)));
    _scaledVector = _forceVector * deltaTime * wave;
    if (_angle > static_cast<float>(2.0 * M_PI)) {
        _angle = 0.f;
        if (_frequencyMin != _frequencyMax) {
            const auto f = static_cast<float>(RandomHelper::getEngine()());
            // The draw is divided by 2^32 to give a fraction of the range: a minimum of 2, a
            // maximum of 6 and a draw of 2147483648 give 2 + 4 * 0.5 = 4.
            _frequency = _frequencyMin + (_frequencyMax - _frequencyMin) * f / 4294967296.f;
        }
    }
}

void PUSineForceAffector::applyToParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (_forceApplication == FA_ADD) {
        particle->direction += _scaledVector;
    } else {
        // Averaging takes the plain _forceVector, so the wave shows only in the adding mode.
        particle->direction = (particle->direction + _forceVector) * 0.5f;
    }
}

PULineAffector* PULineAffector::create() {
    PULineAffector* affector = autoreleased(new (std::nothrow) PULineAffector());
    if (affector != nullptr) affector->setAffectorType("Line");
    return affector;
}

void PULineAffector::setMaxDeviation(float maxDeviation) {
    _maxDeviation = maxDeviation;
    // The factor is the length of the scale vector: a scale of (1, 1, 1) turns a deviation of 10
    // into about 17.32.
    _scaledMaxDeviation = maxDeviation * _affectorScale.length();
}

void PULineAffector::setDrift(float drift) {
    _drift = drift;
    _oneMinusDrift = 1.f - drift;
}

void PULineAffector::setTimeStep(float timeStep) {
    // The negated test also refuses a value that is not a number, which a plain <= 0 would let
    // through.
    if (!(timeStep > 0.f)) {
        log("PULineAffector: a time step of %g is refused; %g kept", static_cast<double>(timeStep),
            static_cast<double>(_timeStep));
        return;
    }
    _timeStep = timeStep;
}

void PULineAffector::preUpdate(float deltaTime) {
    auto* system = static_cast<PUParticleSystem3D*>(_particleSystem);
    if (system == nullptr) return;
    if (system->getAliveParticleCount() > 0) {
        // The clock runs only while particles are alive. Whole steps are taken off and the rest is
        // kept: 0.35 with a step of 0.1 leaves about 0.05, and the frame still gets one update,
        // not three.
        _timeSinceLastUpdate += deltaTime;
        if (_timeSinceLastUpdate > _timeStep) {
            while (_timeSinceLastUpdate > _timeStep) _timeSinceLastUpdate -= _timeStep;
            _update = true;
        }
    }
    system->rotationOffset(_end);
}

// applyToParticle clears the flag at its end, so it shields just the one particle that follows
// this call.
void PULineAffector::firstParticleUpdate(PUParticle3D* /*particle*/, float /*deltaTime*/) { _first = true; }

void PULineAffector::applyToParticle(PUParticle3D* particle, float /*deltaTime*/) {
    auto* system = static_cast<PUParticleSystem3D*>(_particleSystem);
    if (system != nullptr) system->rotationOffset(particle->originalPosition);
    // On an update frame each particle after the first has about an even chance to jump.
    if (_update && lineAffectorRandom() > 0.5f && !_first) {
        const float rx = 2.f * lineAffectorRandom() - 1.f;
        const float ry = 2.f * lineAffectorRandom() - 1.f;
        const float rz = 2.f * lineAffectorRandom() - 1.f;
        Vec3 perpendicular;
        // The cross product with a random vector is at right angles to _end, so the jump goes
        // sideways from the line. A product of almost no length is not normalised, which would
        // divide by nearly zero; the target is then practically the original position.
        Vec3::cross(_end, Vec3(rx, ry, rz), &perpendicular);
        if (perpendicular.length() >= 2e-37f) perpendicular.normalize();
        const Vec3 target = particle->originalPosition + perpendicular * (_scaledMaxDeviation * lineAffectorRandom());
        // Drift is the share of the way to the target: with a drift of 0.25, a position of 0 and a
        // target of 8 give 2. The default drift of 0 leaves the particle in place.
        particle->position = target * _drift + particle->position * _oneMinusDrift;
        if (system != nullptr) system->rotationOffset(particle->position);
    }
    _first = false;
}

// Ends the update after one frame, until preUpdate has counted another time step.
void PULineAffector::postUpdate(float /*deltaTime*/) { _update = false; }

// Starts from the unscaled _maxDeviation, so repeated rescaling does not build up.
void PULineAffector::onSystemRescaled(const Vec3& scale) { _scaledMaxDeviation = _maxDeviation * scale.length(); }

void PULineAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PULineAffector*>(affector);
    if (target == nullptr) return;
    // The setters are used where a second value depends on the first: the target works out its
    // scaled deviation from its own _affectorScale, and 1 - drift stays in step. The clock and the
    // flags are not copied.
    target->setMaxDeviation(_maxDeviation);
    target->_timeStep = _timeStep;
    target->_end = _end;
    target->setDrift(_drift);
}

// ---- translators ----

bool PUBaseForceAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUBaseForceAffector>(node);
    if (affector == nullptr) return false;
    if (nameIs(property->name, "force_vector", "force_aff_vector")) {
        Vec3 vector;
        if (!readVector3(compiler, property, &vector)) return false;
        affector->setForceVector(vector);
        return true;
    }
    if (nameIs(property->name, "force_application", "force_aff_application")) {
        std::string word;
        if (!readWord(compiler, property, &word)) return false;
        if (word == "add") {
            affector->setForceApplication(PUBaseForceAffector::FA_ADD);
        } else if (word == "average") {
            affector->setForceApplication(PUBaseForceAffector::FA_AVERAGE);
        } else {
            // An unknown word is rejected and the mode in force stays.
            return false;
        }
        return true;
    }
    return false;
}

bool PUJetAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUJetAffector>(node);
    if (affector == nullptr || !nameIs(property->name, "acceleration", "jet_aff_accel")) return false;
    PUDynamicAttribute* attribute = readFixedAttribute(compiler, property);
    // Returning before the setter keeps the attribute already held when none could be read.
    if (attribute == nullptr) return false;
    affector->setDynAcceleration(attribute);
    return true;
}

bool PUJetAffectorTranslator::translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* block = static_cast<PUObjectAbstractNode*>(node);
    auto* affector = ownerOf<PUJetAffector>(node);
    if (affector == nullptr || !nameIs(block->cls, "acceleration", "jet_aff_accel")) return false;
    affector->setDynAcceleration(translateAttributeBlock(compiler, block));
    return true;
}

bool PULinearForceAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    // This class does not derive from the base force translator, so it borrows one for the call;
    // that translator finds the owner again from the node.
    PUBaseForceAffectorTranslator base;
    return base.translateTypeProperty(compiler, node);
}

bool PUSineForceAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUSineForceAffector>(node);
    if (affector == nullptr) return false;
    float value = 0.f;
    if (nameIs(property->name, "min_frequency", "sinef_aff_frequency_min")) {
        if (!readReal(compiler, property, &value)) return false;
        affector->setFrequencyMin(value);
        return true;
    }
    if (nameIs(property->name, "max_frequency", "sinef_aff_frequency_max")) {
        if (!readReal(compiler, property, &value)) return false;
        affector->setFrequencyMax(value);
        return true;
    }
    // Names other than the two frequencies are left to the shared force properties.
    PUBaseForceAffectorTranslator base;
    return base.translateTypeProperty(compiler, node);
}

bool PUGravityAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUGravityAffector>(node);
    float value = 0.f;
    if (affector == nullptr || property->name != "gravity" || !readReal(compiler, property, &value)) return false;
    affector->setGravity(value);
    return true;
}

bool PULineAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PULineAffector>(node);
    if (affector == nullptr) return false;
    float value = 0.f;
    Vec3 end;
    if (nameIs(property->name, "max_deviation", "line_aff_max_deviation")) {
        if (!readReal(compiler, property, &value)) return false;
        affector->setMaxDeviation(value);
    } else if (nameIs(property->name, "time_step", "line_aff_time_step")) {
        if (!readReal(compiler, property, &value)) return false;
        // setTimeStep may refuse the value and keep the old step; the property still counts as
        // translated.
        affector->setTimeStep(value);
    } else if (nameIs(property->name, "end", "line_aff_end")) {
        if (!readVector3(compiler, property, &end)) return false;
        affector->setEnd(end);
    } else if (nameIs(property->name, "drift", "line_aff_drift")) {
        if (!readReal(compiler, property, &value)) return false;
        affector->setDrift(value);
    } else {
        return false;
    }
    return true;
}

} // namespace tessera
