/*
 * Looks up script type words in one constant table and uses the row number for two things: the
 * factory stored in the row and the translator at the same index in the manager's own array. The
 * two lists are tied together only by their order, so a type must be added, moved or removed at
 * the same place in both, and TYPE_COUNT changed with them. A row may have a translator but no
 * factory, so callers have to test the results of getTranslator and createAffector separately.
 */
#include "tessera/particle3d/TSPUAffectorManager.h"

#include "tessera/particle3d/TSPUCollider.h"
#include "tessera/particle3d/TSPUFlockingAffector.h"
#include "tessera/particle3d/TSPUForceAffector.h"
#include "tessera/particle3d/TSPUForceFieldAffector.h"
#include "tessera/particle3d/TSPUGeometryRotator.h"
#include "tessera/particle3d/TSPURandomiser.h"
#include "tessera/particle3d/TSPUSettingsAffector.h"

namespace tessera {

namespace {
using PUAffectorFactory = PUAffector* (*)();

// Gives every affector class a function of one common signature, so that its address fits in the
// table although each create returns its own pointer type.
template <class T>
PUAffector* puAffectorMake() {
    // The conversion to the base pointer happens here, which needs the full class definition of T;
    // that is why the affector headers are included above.
    return T::create();
}

// One row of the table: the exact word as scripts spell it and the function that makes the
// affector.
struct PUAffectorKind {
    const char* word;
    PUAffectorFactory create;  // null: the word creates nothing
};

// Tested in this order; the translators are created in it too.
const PUAffectorKind kPUAffectorKinds[PUAffectorManager::TYPE_COUNT] = {
    {"Align", &puAffectorMake<PUAlignAffector>},
    {"Dummy02", nullptr},
    {"Dummy01", nullptr},
    {"BoxCollider", &puAffectorMake<PUBoxCollider>},
    {"CollisionAvoidance", &puAffectorMake<PUCollisionAvoidanceAffector>},
    {"Colour", &puAffectorMake<PUColorAffector>},
    {"FlockCentering", &puAffectorMake<PUFlockCenteringAffector>},
    {"ForceField", &puAffectorMake<PUForceFieldAffector>},
    {"GeometryRotator", &puAffectorMake<PUGeometryRotator>},
    {"Gravity", &puAffectorMake<PUGravityAffector>},
    {"InterParticleCollider", &puAffectorMake<PUParticle3DInterParticleCollider>},
    {"Jet", &puAffectorMake<PUJetAffector>},
    {"Line", &puAffectorMake<PULineAffector>},
    {"LinearForce", &puAffectorMake<PULinearForceAffector>},
    {"ParticleFollower", &puAffectorMake<PUParticleFollower>},
    {"PathFollower", &puAffectorMake<PUPathFollower>},
    {"PlaneCollider", &puAffectorMake<PUPlaneCollider>},
    {"Randomiser", &puAffectorMake<PURandomiser>},
    {"Scale", &puAffectorMake<PUScaleAffector>},
    {"ScaleVelocity", &puAffectorMake<PUScaleVelocityAffector>},
    {"SineForce", &puAffectorMake<PUSineForceAffector>},
    {"SphereCollider", &puAffectorMake<PUSphereCollider>},
    {"TextureAnimator", &puAffectorMake<PUTextureAnimator>},
    {"TextureRotator", &puAffectorMake<PUTextureRotator>},
    {"VelocityMatching", &puAffectorMake<PUVelocityMatchingAffector>},
    {"Vortex", &puAffectorMake<PUVortexAffector>},
};

// Returns the row of the word, or -1 when no row has it. "Gravity" gives 9, and _translators[9] is
// the gravity translator.
int puAffectorKindIndex(const std::string& type) {
    for (int i = 0; i < PUAffectorManager::TYPE_COUNT; ++i) {
        // The std::string operand makes this a comparison of the text, not of pointers, and it is
        // case-sensitive: "gravity" finds nothing.
        if (type == kPUAffectorKinds[i].word) return i;
    }
    return -1;
}
} // namespace

// The single instance is built on the first call and destroyed at program exit. Callers must not
// delete the pointer.
PUAffectorManager* PUAffectorManager::getInstance() {
    static PUAffectorManager instance;
    return &instance;
}

// The translators in the order of their class names, as the table lists the words.
PUAffectorManager::PUAffectorManager()
    : _translators{new PUAlignAffectorTranslator(),
                   new PUBaseColliderTranslator(),
                   new PUBaseForceAffectorTranslator(),
                   new PUBoxColliderTranslator(),
                   new PUCollisionAvoidanceAffectorTranslator(),
                   new PUColorAffectorTranslator(),
                   new PUFlockCenteringAffectorTranslator(),
                   new PUForceFieldAffectorTranslator(),
                   new PUGeometryRotatorTranslator(),
                   new PUGravityAffectorTranslator(),
                   new PUInterParticleColliderTranslator(),
                   new PUJetAffectorTranslator(),
                   new PULineAffectorTranslator(),
                   new PULinearForceAffectorTranslator(),
                   new PUParticleFollowerTranslator(),
                   new PUPathFollowerTranslator(),
                   new PUPlaneColliderTranslator(),
                   new PURandomiserTranslator(),
                   new PUScaleAffectorTranslator(),
                   new PUScaleVelocityAffectorTranslator(),
                   new PUSineForceAffectorTranslator(),
                   new PUSphereColliderTranslator(),
                   new PUTextureAnimatorTranslator(),
                   new PUTextureRotatorTranslator(),
                   new PUVelocityMatchingAffectorTranslator(),
                   new PUVortexAffectorTranslator()} {}

// The manager owns its translators and deletes them in the reverse order of their creation, so
// pointers from getTranslator end with it.
PUAffectorManager::~PUAffectorManager() {
    for (int i = TYPE_COUNT - 1; i >= 0; --i) delete _translators[i];
}

// Valid indices run from 0 to TYPE_COUNT - 1. Any other gives null, so a caller can walk the words
// until null comes back.
const char* PUAffectorManager::typeWord(int index) {
    return index >= 0 && index < TYPE_COUNT ? kPUAffectorKinds[index].word : nullptr;
}

// The same translator object is returned on each call for a word, so state it holds is shared
// between all blocks of that type.
PUScriptTranslator* PUAffectorManager::getTranslator(const std::string& type) {
    const int index = puAffectorKindIndex(type);
    return index < 0 ? nullptr : _translators[index];
}

PUAffector* PUAffectorManager::createAffector(const std::string& type) {
    const int index = puAffectorKindIndex(type);
    // Null has two causes here: a word that is not in the table, and a row such as "Dummy01" whose
    // factory is null.
    if (index < 0 || kPUAffectorKinds[index].create == nullptr) return nullptr;
    return kPUAffectorKinds[index].create();
}

} // namespace tessera
