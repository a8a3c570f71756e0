#pragma once
// The shared table of animations by name, filled by hand or from animation property
// lists ("animations", optional "properties" with "format" 1 or 2 and "spritesheets").

#include <string>

#include "tessera/core/TSMap.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSValue.h"
#include "tessera/scene2d/TSAnimation.h"

namespace tessera {

class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    AnimationCache();
    ~AnimationCache() override;
    bool init();

    // Retains `animation`, releasing one stored under `name` before.
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    Animation* getAnimation(const std::string& name);

    // Loads the sprite sheets the file names (relative to it) into the sprite-frame
    // cache, then its animations.
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);
    void addAnimationsWithFile(const std::string& plist);

private:
    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

    Map<std::string, Animation*> _animations;
};

} // namespace tessera
