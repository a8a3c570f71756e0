/*
 * Turns raw key-frame data into per-bone curves and shares the results process-wide. On a cache
 * miss, create has initWithFile read the record through a Bundle3D; init then builds the curves
 * and the finished animation enters the cache. Ownership runs in a chain: the cache holds a
 * reference to each animation, the animation owns its Curve objects, and a Curve holds a reference
 * to each channel it has.
 */
#include "tessera/3d/TSAnimation3D.h"

#include <vector>

#include "tessera/3d/TSBundle3D.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

namespace {

Animation3DCache* s_animation3DCache = nullptr;

// Key times and N values per key, or null (logged) when the times cannot be searched.
template <int N, typename Keys, typename Copy>
AnimationCurve<N>* animation3DMakeCurve(const std::string& bone, const char* kind, const Keys& keys, Copy copy) {
    // Flattens the keys into two parallel arrays. copy must append exactly N floats per key,
    // because the curve finds key i at offset i * N: with N = 3, key 2 starts at values[6].
    std::vector<float> times;
    std::vector<float> values;
    times.reserve(keys.size());
    values.reserve(keys.size() * N);
    for (const auto& key : keys) {
        times.push_back(key._time);
        copy(key, values);
    }
    const int count = static_cast<int>(keys.size());
    // Equal neighbouring times pass: 0, 0.5, 0.5, 1 is accepted, while 0, 0.5, 0.4 is not.
    if (!AnimationCurve<N>::keyTimesUsable(times.data(), count)) {
        log("3d: animation: %s keys of bone %s are out of order or not finite; curve left out", kind, bone.c_str());
        return nullptr;
    }
    AnimationCurve<N>* curve = AnimationCurve<N>::create(times.data(), values.data(), count);
    // create hands back an autoreleased curve; this reference keeps it past the pool's next drain
    // and is given up in Curve's destructor.
    if (curve != nullptr) curve->retain();
    return curve;
}

void animation3DPushVec3(const Vec3KeyFrame& key, std::vector<float>& values) {
    values.push_back(key._key.x);
    values.push_back(key._key.y);
    values.push_back(key._key.z);
}

} // namespace

Animation3D::Curve::~Curve() {
    TS_SAFE_RELEASE(translateCurve);
    TS_SAFE_RELEASE(rotCurve);
    TS_SAFE_RELEASE(scaleCurve);
}

Animation3D::~Animation3D() {
    for (auto& entry : _boneCurves) delete entry.second;
}

Animation3D* Animation3D::create(const std::string& filename, const std::string& animationName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    // The key has to match the one initWithFile stores under. A cached animation comes back
    // without an extra reference, so a caller that keeps it must retain it.
    if (Animation3D* cached = Animation3DCache::getInstance()->getAnimation(fullPath + "#" + animationName)) {
        return cached;
    }
    auto* animation = new (std::nothrow) Animation3D();
    if (animation == nullptr) return nullptr;
    if (!animation->initWithFile(filename, animationName)) {
        // A failed load returns before addAnimation, so nothing else refers to the object yet.
        delete animation;
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

bool Animation3D::initWithFile(const std::string& filename, const std::string& animationName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    Bundle3D* bundle = Bundle3D::createBundle();
    if (bundle == nullptr) return false;
    RawAnimationData data;
    if (!bundle->load(fullPath) || !bundle->loadAnimationData(animationName, &data)) {
        Bundle3D::destroyBundle(bundle);
        return false;
    }
    init(data);
    // The name is used as passed, so "path#" and "path#walk" become two entries even when walk is
    // the file's first animation.
    Animation3DCache::getInstance()->addAnimation(fullPath + "#" + animationName, this);
    Bundle3D::destroyBundle(bundle);
    return true;
}


bool Animation3D::init(const RawAnimationData& data) {
    _duration = data.length;
    // Finds or makes the bone's entry, so that the three passes below fill one Curve per bone
    // name, whichever channels the bone has.
    auto curveOf = [this](const std::string& name) -> Curve* {
        auto it = _boneCurves.find(name);
        if (it != _boneCurves.end()) return it->second;
        auto* curve = new Curve();
        _boneCurves[name] = curve;
        return curve;
    };
    for (const auto& entry : data.translationKeys) {
        Curve* curve = curveOf(entry.first);
        // The entry exists by now, so a bone with an empty key list is still found by name, with a
        // null channel. A channel built by an earlier init is kept, since overwriting the pointer
        // would lose its reference.
        if (entry.second.empty() || curve->translateCurve != nullptr) continue;
        curve->translateCurve = animation3DMakeCurve<3>(entry.first, "translation", entry.second, animation3DPushVec3);
    }
    for (const auto& entry : data.rotationKeys) {
        Curve* curve = curveOf(entry.first);
        if (entry.second.empty() || curve->rotCurve != nullptr) continue;
        curve->rotCurve = animation3DMakeCurve<4>(entry.first, "rotation", entry.second,
                                                  [](const QuaternionKeyFrame& key, std::vector<float>& values) {
                                                      values.push_back(key._key.x);
                                                      values.push_back(key._key.y);
                                                      values.push_back(key._key.z);
                                                      values.push_back(key._key.w);
                                                  });
    }
    for (const auto& entry : data.scaleKeys) {
        Curve* curve = curveOf(entry.first);
        if (entry.second.empty() || curve->scaleCurve != nullptr) continue;
        curve->scaleCurve = animation3DMakeCurve<3>(entry.first, "scale", entry.second, animation3DPushVec3);
    }
    return true;
}

Animation3D::Curve* Animation3D::getBoneCurveByName(const std::string& name) const {
    auto it = _boneCurves.find(name);
    return it != _boneCurves.end() ? it->second : nullptr;
}

// --- Animation3DCache ----------------------------------------------------------------

Animation3DCache* Animation3DCache::getInstance() {
    if (s_animation3DCache == nullptr) s_animation3DCache = new Animation3DCache();
    return s_animation3DCache;
}

void Animation3DCache::destroyInstance() {
    delete s_animation3DCache;
    s_animation3DCache = nullptr;
}

Animation3DCache::~Animation3DCache() { removeAllAnimations(); }

Animation3D* Animation3DCache::getAnimation(const std::string& key) const {
    auto it = _animations.find(key);
    return it != _animations.end() ? it->second : nullptr;
}

void Animation3DCache::addAnimation(const std::string& key, Animation3D* animation) {
    // The first animation under a key wins; a later one is neither stored nor retained.
    if (animation == nullptr || _animations.count(key) != 0) return;
    animation->retain();
    _animations[key] = animation;
}

void Animation3DCache::removeAllAnimations() {
    for (auto& entry : _animations) entry.second->release();
    _animations.clear();
}

} // namespace tessera
