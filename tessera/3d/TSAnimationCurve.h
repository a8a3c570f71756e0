#pragma once
// One key-framed curve of a bone: N floats per key (3 for translation and scale, 4 for a
// rotation quaternion x, y, z, w), key times on the animation's 0-to-1 scale.

#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSQuaternion.h"

namespace tessera {

enum class EvaluateMode { LINEAR = 0, NEAREST = 1, QUAT_SLERP = 2, USER_FUNCTION = 3 };

template <int componentSize>
class AnimationCurve : public Ref {
public:
    // Copies count key times and count x componentSize values.
    static AnimationCurve* create(const float* keytime, const float* value, int count) {
        auto* curve = new (std::nothrow) AnimationCurve();
        if (curve == nullptr) return nullptr;
        if (count > 0) {
            curve->_keytime = new float[count];
            curve->_value = new float[count * componentSize];
            std::memcpy(curve->_keytime, keytime, sizeof(float) * count);
            std::memcpy(curve->_value, value, sizeof(float) * count * componentSize);
        }
        curve->_count = count > 0 ? static_cast<unsigned int>(count) : 0u;
        curve->_componentSizeByte = componentSize * sizeof(float);
        curve->autorelease();
        return curve;
    }

    // True when every key time is finite and none is below the one before it: the key
    // search relies on it.
    static bool keyTimesUsable(const float* keytime, int count) {
        for (int i = 0; i < count; ++i) {
            if (!std::isfinite(keytime[i])) return false;
            if (i > 0 && keytime[i] < keytime[i - 1]) return false;
        }
        return true;
    }

    // Writes componentSize floats to dst, or nothing for an interior time with an unknown
    // mode or an unset user function. The end keys hold outside the key range.
    void evaluate(float time, float* dst, EvaluateMode type) const {
        if (_count == 0) return;
        if (_count == 1 || time <= _keytime[0]) {
            std::memcpy(dst, _value, _componentSizeByte);
            return;
        }
        if (time >= _keytime[_count - 1]) {
            std::memcpy(dst, &_value[(_count - 1) * componentSize], _componentSizeByte);
            return;
        }
        unsigned int index = findKeyIndex(time);
        if (index + 1 >= _count || static_cast<int>(type) > 3) return;
        float t = (time - _keytime[index]) / (_keytime[index + 1] - _keytime[index]);
        const float* fromValue = &_value[index * componentSize];
        const float* toValue = fromValue + componentSize;
        switch (type) {
        case EvaluateMode::LINEAR:
            for (int i = 0; i < componentSize; ++i) dst[i] = fromValue[i] + (toValue[i] - fromValue[i]) * t;
            break;
        case EvaluateMode::NEAREST: {
            const float* src = std::fabs(t) > 0.5f ? toValue : fromValue;
            std::memcpy(dst, src, _componentSizeByte);
            break;
        }
        case EvaluateMode::QUAT_SLERP: {
            Quaternion from(fromValue[0], fromValue[1], fromValue[2], fromValue[3]);
            Quaternion to(toValue[0], toValue[1], toValue[2], toValue[3]);
            Quaternion q;
            if (t >= 0)
                Quaternion::slerp(from, to, t, &q);
            else
                Quaternion::slerp(to, from, t, &q);
            dst[0] = q.x;
            dst[1] = q.y;
            dst[2] = q.z;
            dst[3] = q.w;
            break;
        }
        case EvaluateMode::USER_FUNCTION:
            if (_evaluateFun) _evaluateFun(time, dst);
            break;
        }
    }

    // The interval [i, i+1] holding time, by binary search; count - 1 when none does
    // (which evaluate treats as no interval). Signed bounds: an unsigned high would wrap
    // below 0 on keys out of order.
    unsigned int findKeyIndex(float time) const {
        if (_count < 2) return 0;
        int low = 0;
        int high = static_cast<int>(_count) - 1;
        while (low <= high) {
            int mid = (low + high) / 2;
            if (mid + 1 >= static_cast<int>(_count)) break;
            if (_keytime[mid] <= time && time <= _keytime[mid + 1]) return static_cast<unsigned int>(mid);
            if (time < _keytime[mid])
                high = mid - 1;
            else
                low = mid + 1;
        }
        return _count - 1;
    }

    // Called with the evaluation time itself in USER_FUNCTION mode.
    void setEvaluateFun(std::function<void(float, float*)> fun) { _evaluateFun = std::move(fun); }

    float getStartTime() const { return _count > 0 ? _keytime[0] : 0.0f; }
    float getEndTime() const { return _count > 0 ? _keytime[_count - 1] : 0.0f; }
    unsigned int getCount() const { return _count; }

protected:
    AnimationCurve() = default;
    ~AnimationCurve() override {
        delete[] _keytime;
        delete[] _value;
    }

    float* _value = nullptr;
    float* _keytime = nullptr;
    unsigned int _count = 0;
    int _componentSizeByte = 0;
    std::function<void(float, float*)> _evaluateFun;
};

} // namespace tessera
