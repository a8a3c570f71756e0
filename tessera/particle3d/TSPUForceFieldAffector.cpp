/*
 * Pushes particles along the slope of a noise field that fills a box in space. The affector holds
 * the settings and hands them to its PUForceField in prepare(), which creates the calculation;
 * before that the force is zero. Each frame preUpdate may shift the box along a sine path, then
 * applyToParticle asks the field for a force, the field makes the position relative to the box
 * corner, and the calculation maps it to 0..1 and compares noise values on both sides. Settings
 * are kept in affector, field and calculation alike, and the setters pass changes down through
 * these layers.
 */
#include "tessera/particle3d/TSPUForceFieldAffector.h"

#include <cmath>
#include <new>

#include "tessera/particle3d/TSPUParticle3D.h"

namespace tessera {

namespace {
// The permutation of the reference improved-noise implementation.
const int32_t kForceFieldPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// Eases t from 0 to 1 with zero slope and zero curvature at both ends, so the noise joins smoothly
// from one cell to the next; 0.5 stays 0.5.
double forceFieldFade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double forceFieldLerp(double t, double a, double b) { return a + t * (b - a); }

// Uses the low four bits of the hash to pick two different coordinates and their signs, which
// equals a dot product with a gradient without storing any. A hash of 14 takes u = y and v = x;
// bit 0 is clear and bit 1 is set, so the result is y - x.
double forceFieldGrad(int32_t hash, double x, double y, double z) {
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}
} // namespace

// ---- noise ----

void PUNoise3D::initialise(uint16_t octaves, double frequency, double amplitude, double persistence) {
    _octaves = octaves;
    _frequency = frequency;
    _amplitude = amplitude;
    _persistence = persistence;
    // The table is stored twice in a row so that noise() can add a cell index to an entry without
    // wrapping. The largest index there is 255 + 255 + 1 = 511, the last element.
    for (int i = 0; i < 256; ++i) _p[i] = _p[i + 256] = kForceFieldPermutation[i];
}

// Sums octaves of rising frequency: an amplitude of 1, a persistence of 0.5 and three octaves
// weigh the noise by 1, 0.5 and 0.25 at one, two and four times the base frequency. Zero octaves
// give 0.
double PUNoise3D::noise3D(double x, double y, double z) const {
    double sum = 0.0, f = _frequency, a = _amplitude;
    for (unsigned i = 0; i < _octaves; ++i) {
        sum += a * noise(f * x, f * y, f * z);
        a *= _persistence;
        f *= 2.0;
    }
    return sum;
}

namespace {
// The lattice cell's index modulo 256, for any finite coordinate: the remainder is taken
// while the value is a double, as casting one past long long's range is undefined.
int forceFieldCell(double floored) {
    // The mask brings negative remainders into 0..255: -1 becomes 255, so the cells run on without
    // a break below zero.
    return static_cast<int>(std::fmod(floored, 256.0)) & 255;
}
} // namespace

double PUNoise3D::noise(double x, double y, double z) const {
    // A coordinate that is not a number or infinite (a world size of zero on one axis, a
    // frequency doubled past the double range) has no cell: no noise.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return 0.0;
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int X = forceFieldCell(fx);
    const int Y = forceFieldCell(fy);
    const int Z = forceFieldCell(fz);
    // From here on x, y and z are the position inside the cell, from 0 to 1; the cell indices had
    // to be taken first.
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = forceFieldFade(x), v = forceFieldFade(y), w = forceFieldFade(z);
    // Chains table look-ups into a hash for each cell corner. A is the side at X and B the side at
    // X + 1; a second letter A or B means Y or Y + 1. Adding 1 to the final index, as done for the
    // far face, moves to Z + 1.
    const int A = _p[X] + Y, AA = _p[A] + Z, AB = _p[A + 1] + Z;
    const int B = _p[X + 1] + Y, BA = _p[B] + Z, BB = _p[B + 1] + Z;
    // Blends the four corners of the face at Z, first along x and then along y. Each corner's
    // gradient takes the position relative to that corner, hence the x - 1 and y - 1.
    const double near = forceFieldLerp(
        v, forceFieldLerp(u, forceFieldGrad(_p[AA], x, y, z), forceFieldGrad(_p[BA], x - 1, y, z)),
        forceFieldLerp(u, forceFieldGrad(_p[AB], x, y - 1, z), forceFieldGrad(_p[BB], x - 1, y - 1, z)));
    const double far = forceFieldLerp(
        v, forceFieldLerp(u, forceFieldGrad(_p[AA + 1], x, y, z - 1), forceFieldGrad(_p[BA + 1], x - 1, y, z - 1)),
        forceFieldLerp(u, forceFieldGrad(_p[AB + 1], x, y - 1, z - 1), forceFieldGrad(_p[BB + 1], x - 1, y - 1, z - 1)));
    // The absolute value folds the noise at zero, so a single octave is never negative.
    return std::fabs(forceFieldLerp(w, near, far));
}

// ---- calculations ----

void PUForceFieldCalculationFactory::setOctaves(uint16_t octaves) {
    // This setter and the similar ones below store first, because regenerate() takes no argument
    // and can see the new value only through the member.
    _octaves = octaves;
    regenerate();
}

void PUForceFieldCalculationFactory::setFrequency(double frequency) {
    _frequency = frequency;
    regenerate();
}

void PUForceFieldCalculationFactory::setAmplitude(double amplitude) {
    _amplitude = amplitude;
    regenerate();
}

void PUForceFieldCalculationFactory::setPersistence(double persistence) {
    _persistence = persistence;
    regenerate();
}

void PUForceFieldCalculationFactory::setForceFieldSize(unsigned int size) {
    // A size of zero is ignored. The real-time calculation makes no use of the size, so there the
    // call only sets up the same noise again.
    if (size != 0) generate(size, _octaves, _frequency, _amplitude, _persistence, _worldSize);
}

void PUForceFieldCalculationFactory::setWorldSize(const Vec3& worldSize) {
    // A size of zero on all axes is ignored and the earlier world size stays, as it could not be
    // inverted into a map scale.
    if (worldSize == Vec3()) return;
    _worldSize = worldSize;
    regenerate();
}

void PURealTimeForceFieldCalculationFactory::generate(unsigned int /*forceFieldSize*/, uint16_t octaves,
                                                       double frequency, double amplitude, double persistence,
                                                       const Vec3& worldSize) {
    _octaves = octaves;
    _frequency = frequency;
    _amplitude = amplitude;
    _persistence = persistence;
    _worldSize = worldSize;
    _noise.initialise(octaves, frequency, amplitude, persistence);
    // The inverse turns a position in the box into 0..1: with a world size of 200, a position of
    // 50 maps to 0.25. An all-zero size keeps the previous scale.
    if (worldSize != Vec3()) _mapScale = Vec3(1.f / worldSize.x, 1.f / worldSize.y, 1.f / worldSize.z);
}

// Takes a position relative to the box corner. Outside the box it returns without writing the
// force, so the caller has to clear it first, as PUForceField::computeForce does.
void PURealTimeForceFieldCalculationFactory::computeForce(const Vec3& position, Vec3& force, float delta) {
    const Vec3 m(position.x * _mapScale.x, position.y * _mapScale.y, position.z * _mapScale.z);
    _mappedPosition = m;
    // Written so that a coordinate that is not a number is outside too.
    if (!(m.x >= 0.f && m.x <= 1.f && m.y >= 0.f && m.y <= 1.f && m.z >= 0.f && m.z <= 1.f)) return;
    auto n = [this](float x, float y, float z) { return _noise.noise3D(x, y, z); };
    // Each axis is the difference of two noise values, so the force points toward rising noise.
    // delta is in mapped units, not world units, and the difference is not divided by it: a delta
    // of 0 gives no force. The samples may lie slightly outside 0..1, which the noise accepts.
    force.x = static_cast<float>(n(m.x + delta, m.y, m.z) - n(m.x - delta, m.y, m.z));
    force.y = static_cast<float>(n(m.x, m.y + delta, m.z) - n(m.x, m.y - delta, m.z));
    force.z = static_cast<float>(n(m.x, m.y, m.z + delta) - n(m.x, m.y, m.z - delta));
}

// ---- field ----

PUForceField::~PUForceField() { delete _factory; }

void PUForceField::initialise(PUForceFieldType type, const Vec3& position, unsigned int forceFieldSize,
                              uint16_t octaves, double frequency, double amplitude, double persistence,
                              const Vec3& worldSize) {
    initialise(type, forceFieldSize, octaves, frequency, amplitude, persistence, worldSize);
    // The given position is the centre of the box, while the stored base is its low corner: a
    // centre at 0 and a world size of 100 give -50, so a particle at 25 is looked up at 75.
    _forceFieldPositionBase = position - worldSize * 0.5f;
}

// Leaves the base position alone, so setForceFieldType can rebuild the calculation without moving
// the field.
void PUForceField::initialise(PUForceFieldType type, unsigned int forceFieldSize, uint16_t octaves, double frequency,
                              double amplitude, double persistence, const Vec3& worldSize) {
    _forceFieldSize = forceFieldSize;
    _octaves = octaves;
    _frequency = frequency;
    _amplitude = amplitude;
    _persistence = persistence;
    _worldSize = worldSize;
    PUForceFieldCalculationFactory* factory = createCalculationFactory(type);
    // The factory is null when the matrix type is chosen before any calculation exists;
    // computeForce then yields zero.
    if (factory != nullptr) factory->generate(forceFieldSize, octaves, frequency, amplitude, persistence, worldSize);
}

PUForceFieldCalculationFactory* PUForceField::createCalculationFactory(PUForceFieldType type) {
    _forceFieldType = type;
    // No precomputed grid exists: the matrix type keeps whatever calculation is held.
    if (type == FF_MATRIX_CALC) return _factory;
    // The new calculation is created before the old one is deleted, so _factory still points at a
    // live object if the allocation throws.
    auto* factory = new PURealTimeForceFieldCalculationFactory();
    delete _factory;
    _factory = factory;
    return _factory;
}

void PUForceField::setForceFieldType(PUForceFieldType type) {
    _forceFieldType = type;
    // Before the first initialise() there is no calculation to replace, and only the type is
    // stored. Afterwards the new one is generated from the settings kept in this class.
    if (_factory != nullptr) initialise(type, _forceFieldSize, _octaves, _frequency, _amplitude, _persistence, _worldSize);
}

void PUForceField::computeForce(const Vec3& position, Vec3& force, float delta) {
    // Clearing comes first, as a position outside the box or a missing calculation leaves the
    // force untouched.
    force = Vec3();
    if (_factory != nullptr) _factory->computeForce(position - _forceFieldPositionBase, force, delta);
}

// The value is kept here as well as in the calculation, because a change of type builds a new
// calculation from these members. The setters below do the same.
void PUForceField::setOctaves(uint16_t octaves) {
    _octaves = octaves;
    if (_factory != nullptr) _factory->setOctaves(octaves);
}

void PUForceField::setFrequency(double frequency) {
    _frequency = frequency;
    if (_factory != nullptr) _factory->setFrequency(frequency);
}

void PUForceField::setAmplitude(double amplitude) {
    _amplitude = amplitude;
    if (_factory != nullptr) _factory->setAmplitude(amplitude);
}

void PUForceField::setPersistence(double persistence) {
    _persistence = persistence;
    if (_factory != nullptr) _factory->setPersistence(persistence);
}

void PUForceField::setForceFieldSize(unsigned int size) {
    _forceFieldSize = size;
    if (_factory != nullptr) _factory->setForceFieldSize(size);
}

void PUForceField::setWorldSize(const Vec3& worldSize) {
    _worldSize = worldSize;
    if (_factory != nullptr) _factory->setWorldSize(worldSize);
}

// ---- affector ----

PUForceFieldAffector* PUForceFieldAffector::create() {
    PUForceFieldAffector* affector = autoreleased(new (std::nothrow) PUForceFieldAffector());
    if (affector != nullptr) affector->setAffectorType("ForceField");
    return affector;
}

void PUForceFieldAffector::prepare() {
    _forceField.initialise(_forceFieldType, getDerivedPosition(), _forceFieldSize, _octaves, _frequency, _amplitude,
                           _persistence, _worldSize);
    // Remembers the corner of the box at rest; preUpdate measures the movement from it.
    _basePosition = _forceField.getForceFieldPositionBase();
}

void PUForceFieldAffector::preUpdate(float deltaTime) {
    // Movement is skipped when a frame lasts longer than a full swing. This also means that a
    // single subtraction below is enough to bring the counter back into range.
    if (!_movementSet || _movementFrequency < deltaTime) return;
    _movementFrequencyCount += deltaTime;
    if (_movementFrequencyCount > _movementFrequency) _movementFrequencyCount -= _movementFrequency;
    // _movementFrequency acts as the duration of one swing, in the unit of deltaTime: with 4, a
    // count of 1 gives a sine of 1 and the full movement, and a count of 3 gives the full movement
    // the other way.
    const double phase = 2.0 * M_PI * _movementFrequencyCount / _movementFrequency;
    _displacement = _movement * static_cast<float>(std::sin(phase));
    // The offset is added to the resting base and not to the last position, so the box does not
    // wander off over many swings.
    _forceField.setForceFieldPositionBase(_basePosition + _displacement);
}

void PUForceFieldAffector::applyToParticle(PUParticle3D* particle, float deltaTime) {
    _forceField.computeForce(particle->position, _force, _delta);
    // A set flag removes its axis from the force, whatever the sign of the value.
    if (_ignoreNegativeX) _force.x = 0.f;
    if (_ignoreNegativeY) _force.y = 0.f;
    if (_ignoreNegativeZ) _force.z = 0.f;
    particle->direction += _force * (_scaleForce * deltaTime);
}

void PUForceFieldAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUForceFieldAffector*>(affector);
    if (target == nullptr) return;
    // The members are assigned directly and not through the setters, so the target's field is not
    // regenerated here; its prepare() builds it from these values. The swing counter and the
    // resting base are not copied.
    target->_forceFieldType = _forceFieldType;
    target->_delta = _delta;
    target->_scaleForce = _scaleForce;
    target->_octaves = _octaves;
    target->_frequency = _frequency;
    target->_amplitude = _amplitude;
    target->_persistence = _persistence;
    target->_forceFieldSize = _forceFieldSize;
    target->_worldSize = _worldSize;
    target->_ignoreNegativeX = _ignoreNegativeX;
    target->_ignoreNegativeY = _ignoreNegativeY;
    target->_ignoreNegativeZ = _ignoreNegativeZ;
    target->_movementSet = _movementSet;
    target->_movementFrequency = _movementFrequency;
    target->_movement = _movement;
}

void PUForceFieldAffector::setForceFieldType(PUForceFieldType type) {
    _forceFieldType = type;
    // While generation is suppressed, the value is only stored in the affector and reaches the
    // field with the next prepare(). The setters down to setWorldSize follow the same pattern.
    if (!_suppressGeneration) _forceField.setForceFieldType(type);
}

void PUForceFieldAffector::setOctaves(uint16_t octaves) {
    _octaves = octaves;
    if (!_suppressGeneration) _forceField.setOctaves(octaves);
}

void PUForceFieldAffector::setFrequency(double frequency) {
    _frequency = frequency;
    if (!_suppressGeneration) _forceField.setFrequency(frequency);
}

void PUForceFieldAffector::setAmplitude(double amplitude) {
    _amplitude = amplitude;
    if (!_suppressGeneration) _forceField.setAmplitude(amplitude);
}

void PUForceFieldAffector::setPersistence(double persistence) {
    _persistence = persistence;
    if (!_suppressGeneration) _forceField.setPersistence(persistence);
}

void PUForceFieldAffector::setForceFieldSize(unsigned int size) {
    _forceFieldSize = size;
    if (!_suppressGeneration) _forceField.setForceFieldSize(size);
}

void PUForceFieldAffector::setWorldSize(const Vec3& worldSize) {
    _worldSize = worldSize;
    if (!_suppressGeneration) _forceField.setWorldSize(worldSize);
}

void PUForceFieldAffector::setMovement(const Vec3& movement) {
    _movement = movement;
    // This setter and the next both write _movementSet, so the later call decides whether the
    // field moves.
    _movementSet = movement != Vec3();
}

void PUForceFieldAffector::setMovementFrequency(float frequency) {
    _movementFrequency = frequency;
    _movementSet = frequency > 0.f;
}

// ---- translator ----

bool PUForceFieldAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUForceFieldAffector>(node);
    if (affector == nullptr) return false;
    const std::string& name = property->name;
    float real = 0.f;
    unsigned int count = 0;
    bool flag = false;
    Vec3 vector;
    std::string word;
    // While a property is read, the setters only store, so a script with many settings does not
    // regenerate the noise for each one. Every branch below has to run on to the matching call at
    // the end; an early return would leave the affector suppressed.
    affector->suppressGeneration(true);
    bool applied = true;
    if (name == "forcefield_type") {
        // An unknown word counts as not applied and leaves the type unchanged.
        applied = readWord(compiler, property, &word) && (word == "realtime" || word == "matrix");
        if (applied) affector->setForceFieldType(word == "realtime" ? FF_REALTIME_CALC : FF_MATRIX_CALC);
    } else if (name == "delta") {
        applied = readReal(compiler, property, &real);
        if (applied) affector->setDelta(real);
    } else if (name == "force") {
        applied = readReal(compiler, property, &real);
        if (applied) affector->setScaleForce(real);
    } else if (name == "octaves") {
        applied = readUInt(compiler, property, &count);
        if (applied) affector->setOctaves(static_cast<uint16_t>(count));
    } else if (name == "frequency") {
        applied = readReal(compiler, property, &real);
        if (applied) affector->setFrequency(real);
    } else if (name == "amplitude") {
        applied = readReal(compiler, property, &real);
        if (applied) affector->setAmplitude(real);
    } else if (name == "persistence") {
        applied = readReal(compiler, property, &real);
        if (applied) affector->setPersistence(real);
    } else if (name == "forcefield_size") {
        applied = readUInt(compiler, property, &count);
        if (applied) affector->setForceFieldSize(count);
    } else if (name == "worldsize") {
        applied = readVector3(compiler, property, &vector);
        if (applied) affector->setWorldSize(vector);
    } else if (name == "ignore_negative_x" || name == "ignore_negative_y" || name == "ignore_negative_z") {
        applied = readBool(compiler, property, &flag);
        // The last letter of the name picks the axis, so the three properties can share one read.
        if (applied && name.back() == 'x') affector->setIgnoreNegativeX(flag);
        if (applied && name.back() == 'y') affector->setIgnoreNegativeY(flag);
        if (applied && name.back() == 'z') affector->setIgnoreNegativeZ(flag);
    } else if (name == "movement") {
        applied = readVector3(compiler, property, &vector);
        if (applied) affector->setMovement(vector);
    } else if (name == "movement_frequency") {
        applied = readReal(compiler, property, &real);
        if (applied) affector->setMovementFrequency(real);
    } else {
        applied = false;
    }
    affector->suppressGeneration(false);
    return applied;
}

} // namespace tessera
