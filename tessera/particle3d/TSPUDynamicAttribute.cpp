/*
 * Evaluates particle settings that may be constant, random, curved or oscillating, and builds them
 * from script blocks. Callers ask for a value at x through getValue, or through the helper when
 * the attribute may be null. A curve first collects control points, then processControlPoints
 * sorts them, sets the range and feeds the spline, so that call must come between adding points
 * and reading values. Cloning creates an attribute of the same kind and fills it through
 * copyAttributesTo, which checks the kind tag before casting. The translator picks a kind from the
 * block's name, applies the matching properties and hands the result over through the node's
 * context.
 */
#include "tessera/particle3d/TSPUDynamicAttribute.h"

#include <algorithm>
#include <cmath>

#include "tessera/core/TSRandom.h"
#include "tessera/particle3d/TSPUKeywords.h"

namespace tessera {

namespace {
// The Hermite basis as stored, column by column: the t^3, t^2, t and 1 coefficients of
// P0, P1, T0, T1.
const float kPUSplineHermite[16] = {2, -2, 1, 1, -3, 3, -2, -1, 0, 0, 1, 0, 1, 0, 0, 0};
// Lives as long as the program because getPoint returns a reference to it.
const Vec3 kPUSplineZero;
// A double, so the oscillation angle is formed in double precision before the sine is taken.
constexpr double kPUTwoPi = 6.283185307179586;
} // namespace

// ---- PUSimpleSpline ----

PUSimpleSpline::PUSimpleSpline() { std::copy(kPUSplineHermite, kPUSplineHermite + 16, _coeffs.m); }

// Each call appends and then rebuilds all tangents, because a new last point changes its
// neighbour's tangent too. With automatic calculation off, recalcTangents must be called once the
// points are in; until then a segment yields only its end points.
void PUSimpleSpline::addPoint(const Vec3& p) {
    _points.push_back(p);
    if (_autoCalc) recalcTangents();
}

const Vec3& PUSimpleSpline::getPoint(unsigned short index) const {
    return index < _points.size() ? _points[index] : kPUSplineZero;
}

// Tangents go with the points, since interpolate compares the two sizes to decide whether the
// tangents can be used.
void PUSimpleSpline::clear() {
    _points.clear();
    _tangents.clear();
}

Vec3 PUSimpleSpline::interpolate(float t) const {
    if (_points.empty()) return Vec3();
    // The negated test also catches NaN, which would otherwise reach the conversion to an index
    // below.
    if (!(t > 0.f)) return _points.front();
    if (t >= 1.f) return _points.back();
    // Every segment gets an equal share of t, whatever the distance between its points. With 5
    // points there are 4 segments, so t = 0.625 gives 2.5: segment 2 at local t 0.5.
    const float segment = static_cast<float>(_points.size() - 1) * t;
    const auto index = static_cast<unsigned int>(segment);
    return interpolate(index, segment - static_cast<float>(index));
}

Vec3 PUSimpleSpline::interpolate(unsigned int fromIndex, float t) const {
    // An index past the end holds the last point, and an empty spline gives the zero vector.
    if (fromIndex >= _points.size()) return _points.empty() ? Vec3() : _points.back();
    // The last point has no segment after it, so it is returned whatever t is. This also keeps
    // fromIndex + 1 below in range.
    if (fromIndex + 1 == _points.size() || t == 0.f) return _points[fromIndex];
    if (t == 1.f) return _points[fromIndex + 1];
    // Without a tangent for each point, as when automatic calculation is off, the segment's start
    // is held instead of reading past the tangents.
    if (_tangents.size() < _points.size()) return _points[fromIndex];
    const float powers[4] = {t * t * t, t * t, t, 1.f};
    float weights[4];
    // Multiplies the row of powers by the basis, giving one weight each for P0, P1, T0 and T1. At
    // t = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125.
    for (int i = 0; i < 4; ++i) {
        weights[i] = 0.f;
        for (int j = 0; j < 4; ++j) weights[i] += powers[j] * _coeffs.m[j * 4 + i];
    }
    const Vec3& p0 = _points[fromIndex];
    const Vec3& p1 = _points[fromIndex + 1];
    const Vec3& t0 = _tangents[fromIndex];
    const Vec3& t1 = _tangents[fromIndex + 1];
    return Vec3(weights[0] * p0.x + weights[1] * p1.x + weights[2] * t0.x + weights[3] * t1.x,
                weights[0] * p0.y + weights[1] * p1.y + weights[2] * t0.y + weights[3] * t1.y,
                weights[0] * p0.z + weights[1] * p1.z + weights[2] * t0.z + weights[3] * t1.z);
}

// Gives each inner point half the difference between its two neighbours: for x values 0, 1, 4 the
// middle tangent is (4 - 0) / 2 = 2. Fewer than two points need no tangents, because interpolate
// returns a lone point before reading any.
void PUSimpleSpline::recalcTangents() {
    const size_t n = _points.size();
    if (n < 2) return;
    const Vec3& a = _points.front();
    const Vec3& b = _points.back();
    // The curve counts as closed only when the first and last points are exactly equal, with no
    // tolerance.
    const bool closed = a.x == b.x && a.y == b.y && a.z == b.z;
    _tangents.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (i == 0) {
            // On a closed curve the point before the first is the last but one, since the last
            // repeats the first. An open curve has no such neighbour and uses half of its first
            // step.
            _tangents[i] = closed ? (_points[1] - _points[n - 2]) * 0.5f : (_points[1] - _points[0]) * 0.5f;
        } else if (i == n - 1) {
            // The shared tangent makes a closed curve pass smoothly through its joint. Entry 0 is
            // already set because the loop runs upwards.
            _tangents[i] = closed ? _tangents[0] : (_points[i] - _points[i - 1]) * 0.5f;
        } else {
            _tangents[i] = (_points[i + 1] - _points[i - 1]) * 0.5f;
        }
    }
}

// ---- attributes ----

PUDynamicAttributeFixed::PUDynamicAttributeFixed() { _type = DAT_FIXED; }

float PUDynamicAttributeFixed::getValue(float /*x*/) { return _value; }

void PUDynamicAttributeFixed::copyAttributesTo(PUDynamicAttribute* dynamicAttribute) {
    // The kind tag guards the cast below, so a null or different target is left unchanged.
    if (dynamicAttribute == nullptr || dynamicAttribute->getType() != DAT_FIXED) return;
    static_cast<PUDynamicAttributeFixed*>(dynamicAttribute)->_value = _value;
}

PUDynamicAttribute* PUDynamicAttributeFixed::clone() {
    auto* attribute = new PUDynamicAttributeFixed();
    copyAttributesTo(attribute);
    return attribute;
}

PUDynamicAttributeRandom::PUDynamicAttributeRandom() { _type = DAT_RANDOM; }

float PUDynamicAttributeRandom::getValue(float /*x*/) {
    // Scales a 32-bit draw by 2^-32. Each call draws again, so two reads at the same x generally
    // differ, and each read advances the shared engine.
    const float r = static_cast<float>(RandomHelper::getEngine()()) * (1.f / 4294967296.f);
    return _min + (_max - _min) * r;
}

void PUDynamicAttributeRandom::copyAttributesTo(PUDynamicAttribute* dynamicAttribute) {
    if (dynamicAttribute == nullptr || dynamicAttribute->getType() != DAT_RANDOM) return;
    auto* other = static_cast<PUDynamicAttributeRandom*>(dynamicAttribute);
    other->_min = _min;
    other->_max = _max;
}

PUDynamicAttribute* PUDynamicAttributeRandom::clone() {
    auto* attribute = new PUDynamicAttributeRandom();
    copyAttributesTo(attribute);
    return attribute;
}

PUDynamicAttributeCurved::PUDynamicAttributeCurved() { _type = DAT_CURVED; }

// Choosing the spline here only sets the mode; the spline itself stays empty until
// processControlPoints fills it.
PUDynamicAttributeCurved::PUDynamicAttributeCurved(InterpolationType interpolationType)
    : _interpolationType(interpolationType) {
    _type = DAT_CURVED;
}

float PUDynamicAttributeCurved::getValue(float x) {
    if (_interpolationType == IT_SPLINE) {
        if (_spline.getNumPoints() == 0) return 0.f;
        // The spline stores points as (x, y, 0), so y is the value. A single point makes the range
        // 0; x = 0 then divides to NaN, which std::min passes through and interpolate maps to the
        // first point.
        return _spline.interpolate(std::min(x / _range, 1.f)).y;
    }
    if (_controlPoints.empty()) return 0.f;
    size_t taken = _controlPoints.size() - 1;
    // Finds the first point beyond x and takes the one before it as the segment's start. If none
    // lies beyond x, the last point stays selected and its value is held.
    for (size_t i = 0; i < _controlPoints.size(); ++i) {
        if (_controlPoints[i].first > x) {
            taken = i == 0 ? 0 : i - 1;
            break;
        }
    }
    if (taken + 1 == _controlPoints.size()) return _controlPoints[taken].second;
    const ControlPoint& p1 = _controlPoints[taken];
    const ControlPoint& p2 = _controlPoints[taken + 1];
    // With points (0, 10) and (2, 20), x = 0.5 gives 10 + 0.5 * 10 / 2 = 12.5. When x is at or
    // past the first point, the segment's end is greater than x and its start is not, so the
    // divisor is positive. An x before the first point extends the first segment's line backwards.
    return p1.second + (x - p1.first) * (p2.second - p1.second) / (p2.first - p1.first);
}

void PUDynamicAttributeCurved::copyAttributesTo(PUDynamicAttribute* dynamicAttribute) {
    if (dynamicAttribute == nullptr || dynamicAttribute->getType() != DAT_CURVED) return;
    auto* other = static_cast<PUDynamicAttributeCurved*>(dynamicAttribute);
    other->_interpolationType = _interpolationType;
    other->_spline = _spline;
    other->_range = _range;
    for (const ControlPoint& point : _controlPoints) other->_controlPoints.push_back(point);
    // Brings the target's order, range and spline in line with its points, so a clone is ready to
    // read even if this curve's points were never sorted.
    other->processControlPoints();
}

PUDynamicAttribute* PUDynamicAttributeCurved::clone() {
    auto* attribute = new PUDynamicAttributeCurved();
    copyAttributesTo(attribute);
    return attribute;
}

void PUDynamicAttributeCurved::addControlPoint(float x, float y) { _controlPoints.emplace_back(x, y); }

void PUDynamicAttributeCurved::processControlPoints() {
    if (_controlPoints.empty()) return;
    // The stable sort keeps points with equal x in the order they were added. The range below
    // relies on the sorted ends.
    std::stable_sort(_controlPoints.begin(), _controlPoints.end(),
                     [](const ControlPoint& a, const ControlPoint& b) { return a.first < b.first; });
    _range = _controlPoints.back().first - _controlPoints.front().first;
    if (_interpolationType == IT_SPLINE) {
        // addPoint only appends, so the old points must go first or a second call would double the
        // curve.
        _spline.clear();
        for (const ControlPoint& point : _controlPoints) _spline.addPoint(Vec3(point.first, point.second, 0.f));
    }
}

PUDynamicAttributeOscillate::PUDynamicAttributeOscillate() { _type = DAT_OSCILLATE; }

float PUDynamicAttributeOscillate::getValue(float x) {
    // Frequency counts full turns per unit of x, while the phase is added in radians. With
    // frequency 1 and phase 0, x = 0.25 gives a quarter turn; a sine with base 2 and amplitude 3
    // then returns 5.
    const double angle = static_cast<double>(_phase) + static_cast<double>(_frequency) * x * kPUTwoPi;
    if (_oscillationType == OSCT_SINE) {
        return static_cast<float>(_base + _amplitude * std::sin(angle));
    }
    float s = static_cast<float>(std::sin(angle));
    if (std::fabs(s) < 0.00001f) s = s > 0.f ? 1.f : -1.f;
    return _base + _amplitude * s;
}

void PUDynamicAttributeOscillate::copyAttributesTo(PUDynamicAttribute* dynamicAttribute) {
    if (dynamicAttribute == nullptr || dynamicAttribute->getType() != DAT_OSCILLATE) return;
    auto* other = static_cast<PUDynamicAttributeOscillate*>(dynamicAttribute);
    other->_oscillationType = _oscillationType;
    other->_frequency = _frequency;
    other->_phase = _phase;
    other->_base = _base;
    other->_amplitude = _amplitude;
}

PUDynamicAttribute* PUDynamicAttributeOscillate::clone() {
    auto* attribute = new PUDynamicAttributeOscillate();
    copyAttributesTo(attribute);
    return attribute;
}

float PUDynamicAttributeHelper::calculateDynamicValue(PUDynamicAttribute* dynAttribute, float x,
                                                      float defaultValue) {
    return dynAttribute != nullptr ? dynAttribute->getValue(x) : defaultValue;
}

// ---- translator ----

void PUDynamicAttributeTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string& kind = object->name;
    if (kind == puKeyword(PU_KW_DYN_RANDOM)) {
        _dynamicAttribute = new PUDynamicAttributeRandom();
    } else if (kind == puKeyword(PU_KW_DYN_CURVED_LINEAR) || kind == puKeyword(PU_KW_DYN_CURVED_SPLINE)) {
        // Spline curves are asked for, but a script's curve interpolates linearly.
        _dynamicAttribute = new PUDynamicAttributeCurved();
    } else if (kind == puKeyword(PU_KW_DYN_OSCILLATE)) {
        _dynamicAttribute = new PUDynamicAttributeOscillate();
    } else {
        _dynamicAttribute = new PUDynamicAttributeFixed();
    }
    // The local pointer keeps naming this block's attribute while nested objects are dispatched,
    // whatever happens to the member meanwhile.
    PUDynamicAttribute* attribute = _dynamicAttribute;
    const auto type = attribute->getType();
    for (PUAbstractNode* child : object->children) {
        // Nested objects go to their own translators; the code below handles only properties.
        if (child->type == ANT_OBJECT) {
            dispatchObject(compiler, child);
            continue;
        }
        if (child->type != ANT_PROPERTY) continue;
        auto* property = static_cast<PUPropertyAbstractNode*>(child);
        const std::string& name = property->name;
        float value = 0.f;
        // Validation comes first so that values.front() is read only for a property that passed.
        // Without a usable number, the numeric setters below are skipped and the defaults stay.
        const bool oneNumber = validateProperty(compiler, property, VAL_REAL) &&
                               getFloat(*property->values.front(), &value);
        if (type == PUDynamicAttribute::DAT_RANDOM) {
            auto* random = static_cast<PUDynamicAttributeRandom*>(attribute);
            if (name == puKeyword(PU_KW_MIN) && oneNumber) random->setMin(value);
            if (name == puKeyword(PU_KW_MAX) && oneNumber) random->setMax(value);
        } else if (type == PUDynamicAttribute::DAT_CURVED) {
            Vec2 point;
            if (name == puKeyword(PU_KW_CONTROL_POINT) && validateProperty(compiler, property, VAL_VECTOR2) &&
                getVector2(property->values.begin(), property->values.end(), &point)) {
                static_cast<PUDynamicAttributeCurved*>(attribute)->addControlPoint(point.x, point.y);
            }
        } else if (type == PUDynamicAttribute::DAT_OSCILLATE) {
            auto* oscillate = static_cast<PUDynamicAttributeOscillate*>(attribute);
            if (name == puKeyword(PU_KW_OSCILLATE_FREQUENCY) && oneNumber) oscillate->setFrequency(value);
            if (name == puKeyword(PU_KW_OSCILLATE_PHASE) && oneNumber) oscillate->setPhase(value);
            if (name == puKeyword(PU_KW_OSCILLATE_BASE) && oneNumber) oscillate->setBase(value);
            if (name == puKeyword(PU_KW_OSCILLATE_AMPLITUDE) && oneNumber) oscillate->setAmplitude(value);
            std::string word;
            if (name == puKeyword(PU_KW_OSCILLATE_TYPE) && validateProperty(compiler, property, VAL_STRING) &&
                getString(*property->values.front(), &word)) {
                // Any other word leaves the oscillation type as it was, which for a new attribute
                // is the sine.
                if (word == puKeyword(PU_KW_SINE)) {
                    oscillate->setOscillationType(PUDynamicAttributeOscillate::OSCT_SINE);
                } else if (word == puKeyword(PU_KW_SQUARE)) {
                    oscillate->setOscillationType(PUDynamicAttributeOscillate::OSCT_SQUARE);
                }
            }
        }
    }
    // Published after the properties are read, so whoever takes the attribute from the context
    // gets it with its settings applied.
    setContext(object, attribute);
}

} // namespace tessera
