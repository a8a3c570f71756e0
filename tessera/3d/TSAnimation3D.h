#pragma once
// One named skeletal animation of a model file: up to three curves per bone name and the
// length in seconds. Animations read from files are shared through Animation3DCache.

#include <string>
#include <unordered_map>

#include "tessera/3d/TSAnimationCurve.h"
#include "tessera/3d/TSBundle3DData.h"
#include "tessera/core/TSRef.h"

namespace tessera {

class Animation3D : public Ref {
public:
    // One bone's curves; owned by the animation, each present curve retained once.
    struct Curve {
        using AnimationCurveVec3 = AnimationCurve<3>;
        using AnimationCurveQuat = AnimationCurve<4>;
        AnimationCurveVec3* translateCurve = nullptr;
        AnimationCurveQuat* rotCurve = nullptr;
        AnimationCurveVec3* scaleCurve = nullptr;
        Curve() = default;
        Curve(const Curve&) = delete;
        Curve& operator=(const Curve&) = delete;
        ~Curve();
    };
    using BoneCurves = Curve;

    // The cached animation of (file, name), else a newly read autoreleased one, else null.
    // An empty name selects the file's first animation.
    static Animation3D* create(const std::string& filename, const std::string& animationName = "");

    Animation3D() = default;
    ~Animation3D() override;

    bool initWithFile(const std::string& filename, const std::string& animationName);
    // Builds the curves from the record; a curve whose key times are out of order or not
    // finite is left out (logged). Always true.
    bool init(const RawAnimationData& data);

    float getDuration() const { return _duration; }
    Curve* getBoneCurveByName(const std::string& name) const;
    Curve* findBoneCurves(const std::string& name) const { return getBoneCurveByName(name); }
    const std::unordered_map<std::string, Curve*>& getBoneCurves() const { return _boneCurves; }

protected:
    std::unordered_map<std::string, Curve*> _boneCurves;
    float _duration = 0.0f;
};

// Process-wide, main thread only. Keys are full path + "#" + animation name.
class Animation3DCache {
public:
    static Animation3DCache* getInstance();
    static void destroyInstance();

    Animation3D* getAnimation(const std::string& key) const;
    // Retains the animation; nothing happens when the key is already present.
    void addAnimation(const std::string& key, Animation3D* animation);
    // Releases every animation, so that changed files are read again; running actions
    // keep theirs alive through their own reference.
    void removeAllAnimations();
    size_t getAnimationCount() const { return _animations.size(); }

private:
    Animation3DCache() = default;
    ~Animation3DCache();

    std::unordered_map<std::string, Animation3D*> _animations;
};

} // namespace tessera
