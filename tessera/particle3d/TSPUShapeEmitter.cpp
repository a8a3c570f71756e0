/*
 * Places new particles in a box, on a circle or along a line, and gives those of the circle and
 * line an automatic direction on request. Each shape builds an offset scaled by the emitter scale
 * and adds it to the derived position; box and circle also turn it with the particle system.
 * initParticlePosition must run before initParticleDirection, because the circle and the line keep
 * values from the first for the second. A system start resets the progress of stepped circles and
 * lines. The translators at the end feed script properties into the setters, which also refresh
 * derived values such as half sizes and scaled lengths.
 */
#include "tessera/particle3d/TSPUShapeEmitter.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "tessera/core/TSRandom.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

namespace {
// rand() scaled to [0, 1): glibc's RAND_MAX is 2^31 - 1.
float shapeEmitterRandom() { return static_cast<float>(std::rand()) * (1.f / 2147483648.f); }

// Stretches the draw to lie around zero: 0.25 gives -0.5 and 0.75 gives 0.5.
float shapeEmitterSpread() { return 2.f * shapeEmitterRandom() - 1.f; }

// The extra rotation acts on a vector first and the system's orientation second. Without a system
// only the extra rotation remains.
Mat4 shapeEmitterSystemRotation(PUParticleSystem3D* system, const Quaternion& extra = Quaternion()) {
    Mat4 rotation;
    const Quaternion derived = system != nullptr ? system->getDerivedOrientation() : Quaternion();
    Mat4::createRotation(derived * extra, &rotation);
    return rotation;
}
} // namespace

// ---- box ----

TSPUBoxEmitter* TSPUBoxEmitter::create() { return autoreleased(new (std::nothrow) TSPUBoxEmitter()); }

// A null from create() is passed on to the caller, who has to check for it.
PUEmitter* TSPUBoxEmitter::clone() {
    TSPUBoxEmitter* emitter = create();
    if (emitter != nullptr) copyAttributesTo(emitter);
    return emitter;
}

// An emitter of another type receives the base attributes only. The half ranges are copied
// directly, so the setters need not run on the target.
void TSPUBoxEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* target = dynamic_cast<TSPUBoxEmitter*>(emitter);
    if (target == nullptr) return;
    target->_height = _height;
    target->_width = _width;
    target->_depth = _depth;
    target->_xRange = _xRange;
    target->_yRange = _yRange;
    target->_zRange = _zRange;
}

// The half width is stored because positions are drawn as a factor around zero: width 10 gives a
// range of 5, hence x offsets from -5 to 5 before scaling.
void TSPUBoxEmitter::setWidth(float width) {
    _width = width;
    _xRange = width / 2;
}

void TSPUBoxEmitter::setHeight(float height) {
    _height = height;
    _yRange = height / 2;
}

void TSPUBoxEmitter::setDepth(float depth) {
    _depth = depth;
    _zRange = depth / 2;
}

// Scaling comes before rotation so that it acts along the box's own axes, whichever way the system
// is turned.
void TSPUBoxEmitter::initParticlePosition(PUParticle3D* particle) {
    const Mat4 rotation = shapeEmitterSystemRotation(technique());
    const float x = shapeEmitterSpread() * _xRange * _emitterScale.x;
    const float y = shapeEmitterSpread() * _yRange * _emitterScale.y;
    const float z = shapeEmitterSpread() * _zRange * _emitterScale.z;
    Vec3 offset;
    rotation.transformVector(x, y, z, 0.f, &offset);
    particle->position = getDerivedPosition() + offset;
    particle->originalPosition = particle->position;
}

// ---- circle ----

PUCircleEmitter* PUCircleEmitter::create() { return autoreleased(new (std::nothrow) PUCircleEmitter()); }

PUEmitter* PUCircleEmitter::clone() {
    PUCircleEmitter* emitter = create();
    if (emitter != nullptr) copyAttributesTo(emitter);
    return emitter;
}

void PUCircleEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* target = dynamic_cast<PUCircleEmitter*>(emitter);
    if (target == nullptr) return;
    target->_radius = _radius;
    target->_circleAngle = _circleAngle;
    // The running angle and the start angle are both copied, so a clone continues from the
    // source's present step but restarts from the same configured angle.
    target->_originalCircleAngle = _originalCircleAngle;
    target->_step = _step;
    target->_random = _random;
    target->_normal = _normal;
    target->_orientation = _orientation;
}

// Stepping changes _circleAngle alone, which leaves the configured angle available for each
// restart.
void PUCircleEmitter::onSystemStarted() { _circleAngle = _originalCircleAngle; }

void PUCircleEmitter::setCircleAngle(float angle) {
    _circleAngle = angle;
    _originalCircleAngle = angle;
}

// Builds the shortest rotation from one direction to the other without trigonometry: s is twice
// the cosine of half the angle. For perpendicular vectors d is 0, s is about 1.414 and w about
// 0.707, a quarter turn.
Quaternion PUCircleEmitter::rotationTo(const Vec3& from, const Vec3& to, const Vec3& fallbackAxis) {
    Vec3 a = from, b = to;
    a.normalize();
    b.normalize();
    const float d = a.dot(b);
    // Equal directions need no rotation; rounding can push the dot product slightly above 1, hence
    // the comparison with >=.
    if (d >= 1.f) return Quaternion();
    // For opposite vectors the cross product vanishes and s nears 0, so the axis can't be derived
    // and the caller's axis is used for a half turn.
    if (d < -0.999999f) return Quaternion(fallbackAxis, static_cast<float>(M_PI));
    const float s = std::sqrt((1.f + d) * 2.f);
    Vec3 c;
    Vec3::cross(a, b, &c);
    Quaternion q(c.x / s, c.y / s, c.z / s, s * 0.5f);
    q.normalize();
    return q;
}

// The circle is generated in the xz plane, whose normal is +y, so the orientation turns +y onto
// the requested normal. A normal of (0, -1, 0) takes the half turn about x.
void PUCircleEmitter::setNormal(const Vec3& normal) {
    _orientation = rotationTo(Vec3(0.f, 1.f, 0.f), normal, Vec3(1.f, 0.f, 0.f));
    _normal = normal;
}

void PUCircleEmitter::initParticlePosition(PUParticle3D* particle) {
    float angle = 0.f;
    if (_random) {
        // Two 32-bit draws make one double in [0, 1).
        std::mt19937& engine = RandomHelper::getEngine();
        // The first draw supplies the low 32 bits and the second the high ones: u1 = 0 with u2 =
        // 2147483648 gives 0.5, an angle of pi.
        const double u1 = engine();
        const double u2 = engine();
        double unit = (u1 + u2 * 4294967296.0) / 18446744073709551616.0;
        // The largest draws round up to exactly 1.0 in double precision, so the value is pulled
        // back below it.
        if (unit >= 1.0) unit = std::nextafter(1.0, 0.0);
        angle = static_cast<float>(unit * 2.0 * M_PI);
    } else {
        // The step is added before use, so the first particle sits one step past the start angle.
        // One full turn is taken off on passing 2 pi: 6.0 plus 0.5 becomes about 0.217.
        angle = _circleAngle + _step;
        if (angle > static_cast<float>(2.0 * M_PI)) angle -= static_cast<float>(2.0 * M_PI);
        _circleAngle = angle;
    }
    // The point on the unit circle is kept in members because initParticleDirection uses it as the
    // outward direction.
    _x = std::cos(angle);
    _z = std::sin(angle);
    const Mat4 rotation = shapeEmitterSystemRotation(technique(), _orientation);
    Vec3 offset;
    // Only x and z are scaled, since the circle is flat before it is tilted; unequal factors make
    // it an ellipse.
    rotation.transformVector(_x * _radius * _emitterScale.x, 0.f, _radius * _z * _emitterScale.z, 0.f, &offset);
    particle->position = getDerivedPosition() + offset;
    particle->originalPosition = particle->position;
}

void PUCircleEmitter::initParticleDirection(PUParticle3D* particle) {
    if (!_isAutoDirection) {
        PUEmitter::initParticleDirection(particle);
        return;
    }
    // An angle of 0 keeps the direction exactly radial; otherwise randomDeviant varies it.
    const float angle = generateAngle();
    Mat4 rotation;
    Mat4::createRotation(_orientation, &rotation);
    Vec3 outward;
    rotation.transformVector(_x, 0.f, _z, 0.f, &outward);
    particle->direction = angle != 0.f ? randomDeviant(outward, _upVector, angle) : outward;
    particle->originalDirection = particle->direction;
}

// ---- line ----

PULineEmitter* PULineEmitter::create() { return autoreleased(new (std::nothrow) PULineEmitter()); }

PUEmitter* PULineEmitter::clone() {
    PULineEmitter* emitter = create();
    if (emitter != nullptr) copyAttributesTo(emitter);
    return emitter;
}

// The setters recompute the scaled values from the target's own _emitterScale. _minIncrement is
// assigned before setMaxIncrement, whose rescaling reads it; the other order would leave the
// scaled values built on the old minimum.
void PULineEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* target = dynamic_cast<PULineEmitter*>(emitter);
    if (target == nullptr) return;
    target->setEnd(_end);
    target->_length = _length;
    target->setMaxDeviation(_maxDeviation);
    target->_minIncrement = _minIncrement;
    target->setMaxIncrement(_maxIncrement);
}

// Clearing these lets the line be walked again from its start; without it a finished stepped line
// would emit nothing after a restart.
void PULineEmitter::onSystemStarted() {
    PUEmitter::onSystemStarted();
    _increment = 0.f;
    _filling = true;
    _firstParticle = true;
}

// _scaledMaxIncrement holds the span above the minimum, not the maximum itself. With scale (1, 2,
// 2), whose length is 3, a minimum of 2 and a maximum of 5 give 6 and 9, so one advance lies
// between 6 and 15.
void PULineEmitter::rescaleIncrements() {
    const float s = _emitterScale.length();
    _scaledMinIncrement = s * _minIncrement;
    _scaledMaxIncrement = s * (_maxIncrement - _minIncrement);
}

// The end point scales per axis, while deviation and increments use the length of the scale
// vector. _scaledLength is refreshed here and not in setEnd.
void PULineEmitter::onSystemRescaled(const Vec3& scale) {
    PUEmitter::onSystemRescaled(scale);
    _scaledEnd = Vec3(_end.x * scale.x, _end.y * scale.y, _end.z * scale.z);
    _scaledMaxDeviation = scale.length() * _maxDeviation;
    rescaleIncrements();
    _scaledLength = _scaledEnd.length();
}

void PULineEmitter::setEnd(const Vec3& end) {
    _end = end;
    _scaledEnd = Vec3(end.x * _emitterScale.x, end.y * _emitterScale.y, end.z * _emitterScale.z);
    _length = end.length();
}

void PULineEmitter::setMaxDeviation(float maxDeviation) {
    _maxDeviation = maxDeviation;
    _scaledMaxDeviation = _emitterScale.length() * maxDeviation;
}

// Both scaled values depend on the minimum, so they are recomputed together; scripts may therefore
// set minimum and maximum in either order.
void PULineEmitter::setMinIncrement(float minIncrement) {
    _minIncrement = minIncrement;
    rescaleIncrements();
}

void PULineEmitter::setMaxIncrement(float maxIncrement) {
    _maxIncrement = maxIncrement;
    rescaleIncrements();
}

unsigned int PULineEmitter::requestedParticleCount(float elapsed) {
    // _filling turns false once the accumulated increments reach the scaled length and stays so
    // until the next system start.
    const unsigned int count = PUEmitter::requestedParticleCount(elapsed);
    // A stepped line emits once along its length per start.
    return _scaledMaxIncrement > 0.f && !_filling ? 0u : count;
}

void PULineEmitter::initParticlePosition(PUParticle3D* particle) {
    // Crossing the line's direction with a random vector gives a random direction at right angles
    // to it. It is needed for automatic direction and for deviation, but the first particle of a
    // deviating line sits at the start and needs none.
    if (_isAutoDirection || (_scaledMaxDeviation > 0.f && !_firstParticle)) {
        const float gx = shapeEmitterSpread();
        const float gy = shapeEmitterSpread();
        const float gz = shapeEmitterSpread();
        Vec3::cross(_end, Vec3(gx, gy, gz), &_perpendicular);
        _perpendicular.normalize();
    }
    float fraction = 0.f;
    // A span of 0 or less selects random placement along the line. Otherwise the particles advance
    // in order, the first keeping fraction 0.
    if (_scaledMaxIncrement <= 0.f) {
        fraction = shapeEmitterRandom();
    } else if (!_firstParticle) {
        // With a scaled minimum of 6, a span of 9 and a draw of 0.5 the advance is 10.5; on a line
        // of scaled length 42 that is a fraction of 0.25.
        _increment += _scaledMinIncrement + _scaledMaxIncrement * shapeEmitterRandom();
        if (_increment >= _scaledLength) _filling = false;
        // Before the first rescale the length is still 0: the start of the line.
        fraction = _scaledLength > 0.f ? _increment / _scaledLength : 0.f;
    }
    const Vec3 start = getDerivedPosition();
    // The particle that reaches the end has just cleared _filling, so it is placed on the line
    // without deviation.
    if (_scaledMaxDeviation <= 0.f || !_filling) {
        particle->position = start + _scaledEnd * fraction;
        particle->originalPosition = particle->position;
    } else if (!_firstParticle) {
        const Vec3 onLine = start + _scaledEnd * fraction;
        particle->position = onLine + _perpendicular * (_scaledMaxDeviation * shapeEmitterRandom());
        // originalPosition keeps the point on the line, while position carries the sideways
        // offset.
        particle->originalPosition = onLine;
    } else {
        particle->position = start;
        particle->originalPosition = start;
    }
    _firstParticle = false;
}

void PULineEmitter::initParticleDirection(PUParticle3D* particle) {
    if (!_isAutoDirection) {
        PUEmitter::initParticleDirection(particle);
        return;
    }
    const float angle = generateAngle();
    // _perpendicular is the vector drawn by initParticlePosition, so a particle shifted sideways
    // also travels away from the line on that same side.
    particle->direction = angle != 0.f ? randomDeviant(_perpendicular, _upVector, angle) : _perpendicular;
    particle->originalDirection = particle->direction;
}

// ---- translators ----

bool TSPUBoxEmitterTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* emitter = ownerOf<TSPUBoxEmitter>(node);
    if (emitter == nullptr) return false;
    using Setter = void (TSPUBoxEmitter::*)(float);
    // The name selects a setter and one shared read supplies its value. An unknown name skips the
    // read, and either failure returns false with the emitter unchanged.
    Setter setter = nullptr;
    if (nameIs(property->name, "box_width", "box_em_width")) setter = &TSPUBoxEmitter::setWidth;
    if (nameIs(property->name, "box_height", "box_em_height")) setter = &TSPUBoxEmitter::setHeight;
    if (nameIs(property->name, "box_depth", "box_em_depth")) setter = &TSPUBoxEmitter::setDepth;
    float value = 0.f;
    if (setter == nullptr || !readReal(compiler, property, &value)) return false;
    (emitter->*setter)(value);
    return true;
}

bool PUCircleEmitterTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* emitter = ownerOf<PUCircleEmitter>(node);
    if (emitter == nullptr) return false;
    const std::string& name = property->name;
    float value = 0.f;
    bool flag = false;
    Vec3 vector;
    if (nameIs(name, "radius", "circle_em_radius")) {
        if (!readReal(compiler, property, &value)) return false;
        emitter->setRadius(value);
    } else if (nameIs(name, "step", "circle_em_step")) {
        if (!readReal(compiler, property, &value)) return false;
        emitter->setStep(value);
    } else if (nameIs(name, "angle", "circle_em_angle")) {
        if (!readReal(compiler, property, &value)) return false;
        // This setter stores the start angle too, so the scripted value survives a system start.
        emitter->setCircleAngle(value);
    } else if (nameIs(name, "emit_random", "circle_em_random")) {
        if (!readBool(compiler, property, &flag)) return false;
        emitter->setRandom(flag);
    } else if (nameIs(name, "normal", "circle_em_normal")) {
        if (!readVector3(compiler, property, &vector)) return false;
        emitter->setNormal(vector);
    } else {
        return false;
    }
    return true;
}

bool PULineEmitterTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* emitter = ownerOf<PULineEmitter>(node);
    if (emitter == nullptr) return false;
    const std::string& name = property->name;
    Vec3 end;
    // The end point is the one vector property, so it is handled before the float setters below.
    if (nameIs(name, "end", "line_em_end")) {
        if (!readVector3(compiler, property, &end)) return false;
        emitter->setEnd(end);
        return true;
    }
    using Setter = void (PULineEmitter::*)(float);
    Setter setter = nullptr;
    if (nameIs(name, "max_deviation", "line_em_max_deviation")) setter = &PULineEmitter::setMaxDeviation;
    if (nameIs(name, "min_increment", "line_em_min_increment")) setter = &PULineEmitter::setMinIncrement;
    if (nameIs(name, "max_increment", "line_em_max_increment")) setter = &PULineEmitter::setMaxIncrement;
    float value = 0.f;
    if (setter == nullptr || !readReal(compiler, property, &value)) return false;
    (emitter->*setter)(value);
    return true;
}

} // namespace tessera
