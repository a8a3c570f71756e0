#pragma once
// Settings that vary with a parameter (usually time or a particle's time fraction):
// fixed, random between two bounds, a curve through control points, or an oscillation.
// The emitter or affector that holds one owns it outright and deletes it when replaced.

#include <cstdint>
#include <utility>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

// A cubic Hermite spline through its points, tangents from the neighbours.
class PUSimpleSpline {
public:
    PUSimpleSpline();
    ~PUSimpleSpline() = default;

    void addPoint(const Vec3& p);
    // The point at `index`; the zero vector outside the points.
    const Vec3& getPoint(unsigned short index) const;
    // Counts modulo 65536.
    unsigned short getNumPoints() const { return static_cast<unsigned short>(_points.size()); }
    void clear();
    // The whole curve over t in [0, 1]. A t outside it (or NaN) gives the nearer end
    // point (NaN: the first).
    Vec3 interpolate(float t) const;
    // Segment `fromIndex` at local t in [0, 1].
    Vec3 interpolate(unsigned int fromIndex, float t) const;
    void setAutoCalculate(bool autoCalc) { _autoCalc = autoCalc; }
    void recalcTangents();

    const Mat4& getCoefficients() const { return _coeffs; }

private:
    bool _autoCalc = true;
    std::vector<Vec3> _points;
    std::vector<Vec3> _tangents;
    Mat4 _coeffs;  // the Hermite basis, by rows of t^3, t^2, t, 1
};

class PUDynamicAttribute : public Ref {
public:
    enum DynamicAttributeType : int32_t {
        DAT_FIXED = 0,
        DAT_RANDOM = 1,
        DAT_CURVED = 2,
        DAT_OSCILLATE = 3,
    };

    ~PUDynamicAttribute() override = default;
    virtual float getValue(float x = 0) = 0;
    // Copies only into an attribute of the same kind.
    virtual void copyAttributesTo(PUDynamicAttribute* dynamicAttribute) = 0;
    // A new attribute of the same kind with this one's settings: reference count 1,
    // not autoreleased, owned by the caller.
    virtual PUDynamicAttribute* clone() = 0;

    DynamicAttributeType getType() const { return _type; }
    void setType(DynamicAttributeType type) { _type = type; }
    bool isValueChangedExternally() const { return false; }

protected:
    PUDynamicAttribute() = default;

    DynamicAttributeType _type = DAT_FIXED;
};

class PUDynamicAttributeFixed : public PUDynamicAttribute {
public:
    PUDynamicAttributeFixed();
    float getValue(float x = 0) override;
    void copyAttributesTo(PUDynamicAttribute* dynamicAttribute) override;
    PUDynamicAttribute* clone() override;
    virtual void setValue(float value) { _value = value; }

private:
    float _value = 0.f;
};

class PUDynamicAttributeRandom : public PUDynamicAttribute {
public:
    PUDynamicAttributeRandom();
    // min + (max - min) x a fresh draw of the shared Mersenne Twister in [0, 1).
    float getValue(float x = 0) override;
    void copyAttributesTo(PUDynamicAttribute* dynamicAttribute) override;
    PUDynamicAttribute* clone() override;

    void setMin(float min) { _min = min; }
    float getMin() const { return _min; }
    void setMax(float max) { _max = max; }
    float getMax() const { return _max; }

private:
    float _min = 0.f;
    float _max = 0.f;
};

class PUDynamicAttributeCurved : public PUDynamicAttribute {
public:
    enum InterpolationType : int32_t {
        IT_LINEAR = 0,
        IT_SPLINE = 1,
    };
    using ControlPoint = std::pair<float, float>;

    PUDynamicAttributeCurved();
    explicit PUDynamicAttributeCurved(InterpolationType interpolationType);
    float getValue(float x = 0) override;
    void copyAttributesTo(PUDynamicAttribute* dynamicAttribute) override;
    PUDynamicAttribute* clone() override;
    // Appended as given; nothing is sorted until processControlPoints.
    virtual void addControlPoint(float x, float y);

    // Sorts the points by x, sets the range, and rebuilds the spline for spline
    // interpolation.
    void processControlPoints();
    const std::vector<ControlPoint>& getControlPoints() const { return _controlPoints; }
    void removeAllControlPoints() { _controlPoints.clear(); }
    void setInterpolationType(InterpolationType type) { _interpolationType = type; }
    InterpolationType getInterpolationType() const { return _interpolationType; }
    float getRange() const { return _range; }
    const PUSimpleSpline& getSpline() const { return _spline; }

private:
    float _range = 0.f;
    PUSimpleSpline _spline;
    InterpolationType _interpolationType = IT_LINEAR;
    std::vector<ControlPoint> _controlPoints;
};

class PUDynamicAttributeOscillate : public PUDynamicAttribute {
public:
    enum OscillationType : int32_t {
        OSCT_SINE = 0,
        OSCT_SQUARE = 1,
    };

    PUDynamicAttributeOscillate();
    float getValue(float x = 0) override;
    void copyAttributesTo(PUDynamicAttribute* dynamicAttribute) override;
    PUDynamicAttribute* clone() override;

    void setOscillationType(OscillationType type) { _oscillationType = type; }
    OscillationType getOscillationType() const { return _oscillationType; }
    void setFrequency(float frequency) { _frequency = frequency; }
    float getFrequency() const { return _frequency; }
    void setPhase(float phase) { _phase = phase; }  // radians
    float getPhase() const { return _phase; }
    void setBase(float base) { _base = base; }
    float getBase() const { return _base; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitude() const { return _amplitude; }

private:
    OscillationType _oscillationType = OSCT_SINE;
    float _frequency = 1.f;
    float _phase = 0.f;
    float _base = 0.f;
    float _amplitude = 1.f;
};

class PUDynamicAttributeHelper {
public:
    // The attribute's value at x, or `defaultValue` for a null attribute.
    static float calculateDynamicValue(PUDynamicAttribute* dynAttribute, float x, float defaultValue = 0.f);
};

// Builds one attribute from a "dyn_random", "dyn_curved_linear", "dyn_curved_spline" or
// "dyn_oscillate" block (any other word: a fixed 0) and leaves it, owned by whoever
// takes it, in the node's context.
class PUDynamicAttributeTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

private:
    PUDynamicAttribute* _dynamicAttribute = nullptr;
};

} // namespace tessera
