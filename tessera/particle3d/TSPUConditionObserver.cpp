/*
 * Decides when the observers of a particle system see their condition met, and reads those
 * conditions from scripts. The flag, count, velocity and position observers answer observe for one
 * particle and return false when there is none. The random observer starts its own check from
 * preUpdate without a particle, while the clear observer notes particles during an update and
 * raises its event from postUpdate. Count and clear keep state between calls that onSystemStarted
 * resets, so a restart has to pass through it. The translators find their observer through the
 * node's parent and store the operators and thresholds that observe later uses.
 */
#include "tessera/particle3d/TSPUConditionObserver.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "tessera/particle3d/TSPUObserverManager.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

namespace {
// Less and greater are strict, so a value on the threshold meets neither. Equality is exact,
// unlike the velocity observer's, which allows a tolerance. An operator outside the three gives
// false.
bool puObserverCompare(float value, float threshold, PUComparisonOperator op) {
    switch (op) {
        case PU_CO_LESS_THAN:
            return value < threshold;
        case PU_CO_EQUALS:
            return value == threshold;
        case PU_CO_GREATER_THAN:
            return value > threshold;
    }
    return false;
}
} // namespace

// ---- random ----

PUOnRandomObserver* PUOnRandomObserver::create() { return autoreleased(new (std::nothrow) PUOnRandomObserver()); }

// This condition belongs to the system and not to a particle, so the check is started here with a
// null particle, which observe ignores.
void PUOnRandomObserver::preUpdate(float deltaTime) {
    PUObserver::preUpdate(deltaTime);
    handleObserve(nullptr, deltaTime);
}

// A higher threshold makes the condition rarer. Since rand() is never negative, a threshold below
// 0 is met each time.
bool PUOnRandomObserver::observe(PUParticle3D* /*particle*/, float /*timeElapsed*/) {
    return static_cast<float>(std::rand()) * 4.656613e-10f > _threshold;
}

void PUOnRandomObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    if (auto* other = dynamic_cast<PUOnRandomObserver*>(observer)) other->_threshold = _threshold;
}

// ---- count ----

PUOnCountObserver* PUOnCountObserver::create() { return autoreleased(new (std::nothrow) PUOnCountObserver()); }

// Starting at 1 makes _count the number of the emitted particle being looked at, so the first one
// is compared as 1.
void PUOnCountObserver::onSystemStarted() {
    PUObserver::onSystemStarted();
    _count = 1;
}

// Only calls with a newly emitted particle count; others return false and leave _count alone. With
// a threshold of 3, greater-than holds from the fourth such call on, less-than for the first two,
// and equals for the third alone.
bool PUOnCountObserver::observe(PUParticle3D* particle, float /*timeElapsed*/) {
    if (particle == nullptr || (particle->eventFlags & PUParticle3D::PEF_EMITTED) == 0) return false;
    switch (_compare) {
        case PU_CO_GREATER_THAN:
            // Once past the threshold the count stops growing, so the condition stays true until
            // the system is started again.
            if (_count > _threshold) return true;
            ++_count;
            return false;
        case PU_CO_LESS_THAN:
            // The count stops on reaching the threshold, so from then on the condition stays false
            // until a restart.
            if (_count < _threshold) {
                ++_count;
                return true;
            }
            return false;
        case PU_CO_EQUALS: {
            // Compared before counting, and counted whatever the result, so the match is passed
            // once and not repeated by the next emitted particle.
            const bool result = _count == _threshold;
            ++_count;
            return result;
        }
    }
    return false;
}

void PUOnCountObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    auto* other = dynamic_cast<PUOnCountObserver*>(observer);
    if (other == nullptr) return;
    // The running count travels too, so a copy goes on from here until its own onSystemStarted
    // sets it back to 1.
    other->_count = _count;
    other->_threshold = _threshold;
    other->_compare = _compare;
}

// ---- clear ----

PUOnClearObserver* PUOnClearObserver::create() { return autoreleased(new (std::nothrow) PUOnClearObserver()); }

void PUOnClearObserver::onSystemStarted() {
    PUObserver::onSystemStarted();
    // Without this, a restarted system could raise the event for particles seen in its previous
    // run, before any new one appears.
    _continue = false;
}

// Seeing the first particle of a pass arms the observer. A system that has had no particle
// therefore raises no clear event, although its alive count is 0.
void PUOnClearObserver::observeParticle(PUParticle3D* /*particle*/, float /*deltaTime*/, bool firstParticle) {
    if (firstParticle) _continue = true;
}

// Runs after the particles have been observed: while armed, it waits until none is alive, then
// raises the event with a null particle, so event handlers must cope with having none.
void PUOnClearObserver::postUpdate(float deltaTime) {
    if (!_continue || _particleSystem == nullptr || _particleSystem->getAliveParticleCount() > 0) return;
    handleEvent(nullptr, deltaTime);
    // Disarming makes this one event for each time the system empties; the next first particle
    // arms it again.
    _continue = false;
}

// ---- flag conditions ----

PUOnEmissionObserver* PUOnEmissionObserver::create() {
    return autoreleased(new (std::nothrow) PUOnEmissionObserver());
}

// Tests a single bit, so other flags set on the same particle do not matter.
bool PUOnEmissionObserver::observe(PUParticle3D* particle, float /*timeElapsed*/) {
    return particle != nullptr && (particle->eventFlags & PUParticle3D::PEF_EMITTED) != 0;
}

PUOnExpireObserver* PUOnExpireObserver::create() { return autoreleased(new (std::nothrow) PUOnExpireObserver()); }

bool PUOnExpireObserver::observe(PUParticle3D* particle, float /*timeElapsed*/) {
    return particle != nullptr && (particle->eventFlags & PUParticle3D::PEF_EXPIRED) != 0;
}

PUOnCollisionObserver* PUOnCollisionObserver::create() {
    return autoreleased(new (std::nothrow) PUOnCollisionObserver());
}

// PUPlaneCollider::applyToParticle sets this bit on a hit, also when its collision type changes
// neither direction nor position.
bool PUOnCollisionObserver::observe(PUParticle3D* particle, float /*timeElapsed*/) {
    return particle != nullptr && (particle->eventFlags & PUParticle3D::PEF_COLLIDED) != 0;
}

// ---- velocity ----

PUOnVelocityObserver* PUOnVelocityObserver::create() {
    return autoreleased(new (std::nothrow) PUOnVelocityObserver());
}

// The threshold is multiplied by the system's velocity scale, so the condition keeps its meaning
// when the system is rescaled: 50 at a scale of 2 is compared as 100. Without a system the scale
// is 1.
bool PUOnVelocityObserver::observe(PUParticle3D* particle, float /*timeElapsed*/) {
    if (particle == nullptr) return false;
    const float scale = _particleSystem != nullptr ? _particleSystem->getParticleSystemScaleVelocity() : 1.f;
    const float velocity = particle->calculateVelocity();
    const float threshold = _threshold * scale;
    switch (_compare) {
        case PU_CO_GREATER_THAN:
            return velocity > threshold;
        case PU_CO_LESS_THAN:
            return velocity < threshold;
        case PU_CO_EQUALS: {
            // The difference in single precision, the tolerance in double.
            const float difference = velocity - threshold;
            // Equal means within about 1 percent of the larger magnitude. A velocity of 100
            // matches a threshold of 100.5 (0.5 against 1.005) but not 102 (2 against 1.02); two
            // zeros match, because the test is less-or-equal.
            const double larger = std::fmax(std::fabs(static_cast<double>(velocity)),
                                            std::fabs(static_cast<double>(threshold)));
            return std::fabs(static_cast<double>(difference)) <= static_cast<double>(0.01f) * larger;
        }
    }
    return false;
}

void PUOnVelocityObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    auto* other = dynamic_cast<PUOnVelocityObserver*>(observer);
    if (other == nullptr) return;
    other->_threshold = _threshold;
    other->_compare = _compare;
}

// ---- position ----

PUOnPositionObserver* PUOnPositionObserver::create() {
    return autoreleased(new (std::nothrow) PUOnPositionObserver());
}

// Setting a threshold also switches its axis on; an axis that was not set is ignored by observe
// and not compared with a default value.
void PUOnPositionObserver::setPositionXThreshold(float threshold) {
    _positionThreshold.x = threshold;
    _compareX = true;
}

void PUOnPositionObserver::setPositionYThreshold(float threshold) {
    _positionThreshold.y = threshold;
    _compareY = true;
}

void PUOnPositionObserver::setPositionZThreshold(float threshold) {
    _positionThreshold.z = threshold;
    _compareZ = true;
}

// One matching axis is enough, and with no axis switched on the result is false. Thresholds are
// scaled per axis but the position is not: an x threshold of 10 at an observer scale of 2 with
// greater-than needs x above 20.
bool PUOnPositionObserver::observe(PUParticle3D* particle, float /*timeElapsed*/) {
    if (particle == nullptr) return false;
    const Vec3& p = particle->position;
    if (_compareX && puObserverCompare(p.x, _positionThreshold.x * _observerScale.x, _comparePositionX)) return true;
    if (_compareY && puObserverCompare(p.y, _positionThreshold.y * _observerScale.y, _comparePositionY)) return true;
    if (_compareZ && puObserverCompare(p.z, _positionThreshold.z * _observerScale.z, _comparePositionZ)) return true;
    return false;
}

void PUOnPositionObserver::copyAttributesTo(PUObserver* observer) {
    PUObserver::copyAttributesTo(observer);
    auto* other = dynamic_cast<PUOnPositionObserver*>(observer);
    if (other == nullptr) return;
    other->_positionThreshold = _positionThreshold;
    // The switches are copied as they are; calling the threshold setters on the target would turn
    // on all three axes.
    other->_compareX = _compareX;
    other->_compareY = _compareY;
    other->_compareZ = _compareZ;
    other->_comparePositionX = _comparePositionX;
    other->_comparePositionY = _comparePositionY;
    other->_comparePositionZ = _comparePositionZ;
}

// ---- translators ----

namespace {
// A comparison word then a value. Only a property with both values is read: one with
// fewer is not handled and changes nothing. An unknown word keeps the operator.
bool puObserverReadComparison(PUPropertyAbstractNode* property, PUComparisonOperator* op,
                              const PUAbstractNode** valueNode) {
    // Exactly two values are required, so a property with three is refused as well. The check also
    // has to precede front() and back(), which are undefined on an empty list.
    if (property->values.size() != 2) return false;
    std::string word;
    if (!PUScriptTranslator::getString(*property->values.front(), &word)) return false;
    if (word == "less_than") *op = PU_CO_LESS_THAN;
    if (word == "equals") *op = PU_CO_EQUALS;
    if (word == "greater_than") *op = PU_CO_GREATER_THAN;
    *valueNode = property->values.back();
    // True is returned for an unknown word too, with *op untouched, so callers must put a sensible
    // operator into it beforehand.
    return true;
}

// The node being translated is the property itself; the observer is the context of its parent. A
// null node gives null.
template <class T>
T* puObserverOf(const PUAbstractNode* node) {
    return node == nullptr ? nullptr : PUScriptTranslator::contextOf<T>(node->parent);
}
} // namespace

bool PUOnRandomObserverTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* observer = puObserverOf<PUOnRandomObserver>(node);
    float threshold = 0.f;
    // The chain stops at the first failure, so front() is read only after validateProperty has
    // accepted the property.
    if (observer == nullptr || property->name != "random_threshold" ||
        !validateProperty(compiler, property, VAL_REAL) || !getFloat(*property->values.front(), &threshold)) {
        return false;
    }
    observer->setThreshold(threshold);
    return true;
}

bool PUOnCountObserverTranslator::translateTypeProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* observer = puObserverOf<PUOnCountObserver>(node);
    if (observer == nullptr || property->name != "count_threshold") return false;
    // Starting from the current operator means that an unknown word simply stores the same
    // operator again.
    PUComparisonOperator op = observer->getCompare();
    const PUAbstractNode* value = nullptr;
    if (!puObserverReadComparison(property, &op, &value)) return false;
    observer->setCompare(op);
    unsigned int threshold = 0;
    if (!getUInt(*value, &threshold)) return false;
    observer->setThreshold(threshold);
    return true;
}

bool PUOnVelocityObserverTranslator::translateTypeProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* observer = puObserverOf<PUOnVelocityObserver>(node);
    if (observer == nullptr || property->name != "velocity_threshold") return false;
    // Same scheme as the count threshold, but the number is read as a float and kept unscaled;
    // observe applies the velocity scale.
    PUComparisonOperator op = observer->getCompare();
    const PUAbstractNode* value = nullptr;
    if (!puObserverReadComparison(property, &op, &value)) return false;
    observer->setCompare(op);
    float threshold = 0.f;
    if (!getFloat(*value, &threshold)) return false;
    observer->setThreshold(threshold);
    return true;
}

bool PUOnPositionObserverTranslator::translateTypeProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* observer = puObserverOf<PUOnPositionObserver>(node);
    if (observer == nullptr) return false;
    const std::string& name = property->name;
    // Maps the property name to an axis number used by the setters below; -1 marks a name that is
    // not handled.
    const int axis = name == "position_x" ? 0 : name == "position_y" ? 1 : name == "position_z" ? 2 : -1;
    if (axis < 0) return false;
    // Only a placeholder: it is not stored unless the word proves to be known, because an unknown
    // one would otherwise replace the axis's operator with less-than.
    PUComparisonOperator op = PU_CO_LESS_THAN;
    const PUAbstractNode* value = nullptr;
    if (!puObserverReadComparison(property, &op, &value)) return false;
    // An unknown word keeps the axis's operator: only a known one is stored.
    std::string word;
    // The result needs no check, since the helper has just read a string from this same value.
    getString(*property->values.front(), &word);
    const bool known = word == "less_than" || word == "equals" || word == "greater_than";
    if (known) {
        if (axis == 0) observer->setComparePositionX(op);
        if (axis == 1) observer->setComparePositionY(op);
        if (axis == 2) observer->setComparePositionZ(op);
    }
    float threshold = 0.f;
    if (!getFloat(*value, &threshold)) return false;
    // The threshold setters also switch the axis on, so it takes part in observe from here on.
    if (axis == 0) observer->setPositionXThreshold(threshold);
    if (axis == 1) observer->setPositionYThreshold(threshold);
    if (axis == 2) observer->setPositionZThreshold(threshold);
    return true;
}

bool PUOnEventFlagObserverTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* observer = puObserverOf<PUOnEventFlagObserver>(node);
    unsigned int flag = 0;
    // The flag is given in the script as an unsigned number, not as a name, and is stored without
    // checking it against the known flags.
    if (observer == nullptr || property->name != "event_flag" || !validateProperty(compiler, property, VAL_UINT) ||
        !getUInt(*property->values.front(), &flag)) {
        return false;
    }
    observer->setEventFlag(flag);
    return true;
}

// Handles two properties of different shape: since_start_system takes one boolean, while on_time
// takes a comparison word and a number.
bool PUOnTimeObserverTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* observer = puObserverOf<PUOnTimeObserver>(node);
    if (observer == nullptr) return false;
    if (property->name == "since_start_system") {
        bool flag = false;
        if (!validateProperty(compiler, property, VAL_BOOL) || !getBoolean(*property->values.front(), &flag)) {
            return false;
        }
        observer->setSinceStartSystem(flag);
        return true;
    }
    if (property->name != "on_time") return false;
    // The observer has its own operator enum, cast to the shared one here and back below. Both
    // enums must therefore keep the same numeric values for each operator, or the script's word
    // would select another comparison.
    auto op = static_cast<PUComparisonOperator>(observer->getCompare());
    const PUAbstractNode* value = nullptr;
    if (!puObserverReadComparison(property, &op, &value)) return false;
    observer->setCompare(static_cast<PUOnTimeObserver::ComparisionOperator>(op));
    float threshold = 0.f;
    if (!getFloat(*value, &threshold)) return false;
    observer->setThreshold(threshold);
    return true;
}

} // namespace tessera
