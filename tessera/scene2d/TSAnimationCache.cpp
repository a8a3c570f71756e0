/*
 * Keeps animations by name in one shared table and fills it from property lists. A file is
 * resolved to a full path and read into a dictionary, the sprite sheets it lists go into the
 * sprite-frame cache, and then the parser for its format turns the entries into animations. Both
 * parsers look sprite frames up by name in that cache, so the sheets must be loaded before parsing
 * starts. Entries of the wrong type and frames that are not found are skipped, and the rest still
 * load.
 */
#include "tessera/scene2d/TSAnimationCache.h"

#include <new>

#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace tessera {

namespace {

AnimationCache* s_sharedAnimationCache = nullptr;

// Malformed entries (a "frames" that is not a list, an entry that is not a dictionary)
// read as empty, so they are skipped like an empty list.
const ValueVector& vectorForKey(const ValueMap& map, const char* key) {
    // Static because the function returns a reference, which must stay valid after the call.
    static const ValueVector empty;
    const Value& value = valueForKey(map, key);
    return value.getType() == Value::Type::VECTOR ? value.asValueVector() : empty;
}

} // namespace

AnimationCache* AnimationCache::getInstance() {
    // Made on first use. After destroyInstance the next call starts again with an empty table, and
    // null comes back if the allocation fails.
    if (s_sharedAnimationCache == nullptr) {
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
        if (s_sharedAnimationCache != nullptr) s_sharedAnimationCache->init();
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() { TS_SAFE_RELEASE_NULL(s_sharedAnimationCache); }

AnimationCache::AnimationCache() {}

AnimationCache::~AnimationCache() {}

bool AnimationCache::init() { return true; }

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    // Lets parseVersion1 pass on the result of Animation::create without checking it.
    if (animation == nullptr) return;
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name) {
    if (name.empty()) return;
    _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name) { return _animations.at(name); }

// Format 1 has one delay for the whole animation and lists its frames by name. Each frame is one
// unit long, so the delay serves as seconds per unit: five frames at 0.1 last 0.5 seconds.
void AnimationCache::parseVersion1(const ValueMap& animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        if (entry.second.getType() != Value::Type::MAP) continue;
        const ValueMap& animationDict = entry.second.asValueMap();
        const ValueVector& frameNames = vectorForKey(animationDict, "frames");
        const float delay = valueForKey(animationDict, "delay").asFloat();
        if (frameNames.empty()) continue;

        Vector<AnimationFrame*> frames(static_cast<ssize_t>(frameNames.size()));
        for (const Value& frameName : frameNames) {
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(frameName.asString());
            // A name that is not found shortens the animation: with three of five frames found at
            // 0.1, it lasts 0.3 seconds.
            if (spriteFrame == nullptr) continue;
            AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
            if (frame != nullptr) frames.pushBack(frame);
        }
        if (frames.empty()) continue;
        // This format has no loop count to read, so the animation plays once.
        addAnimation(Animation::create(frames, delay, 1), entry.first);
    }
}

// Format 2 gives each frame its own length in units. Frames of 1, 2 and 0.5 units with a
// delayPerUnit of 0.2 last 3.5 x 0.2 = 0.7 seconds.
void AnimationCache::parseVersion2(const ValueMap& animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        if (entry.second.getType() != Value::Type::MAP) continue;
        const ValueMap& animationDict = entry.second.asValueMap();
        const Value& loops = valueForKey(animationDict, "loops");
        const bool restoreOriginalFrame = valueForKey(animationDict, "restoreOriginalFrame").asBool();
        const ValueVector& frameDicts = vectorForKey(animationDict, "frames");
        if (frameDicts.empty()) continue;

        Vector<AnimationFrame*> frames(static_cast<ssize_t>(frameDicts.size()));
        for (const Value& frameValue : frameDicts) {
            if (frameValue.getType() != Value::Type::MAP) continue;
            const ValueMap& frameDict = frameValue.asValueMap();
            SpriteFrame* spriteFrame =
                frameCache->getSpriteFrameByName(valueForKey(frameDict, "spriteframe").asString());
            if (spriteFrame == nullptr) continue;
            const float delayUnits = valueForKey(frameDict, "delayUnits").asFloat();
            const Value& notification = valueForKey(frameDict, "notification");
            // The frame's "notification" dictionary becomes its user information; a value of
            // another type counts as none.
            const ValueMap userInfo =
                notification.getType() == Value::Type::MAP ? notification.asValueMap() : ValueMap();
            AnimationFrame* frame = AnimationFrame::create(spriteFrame, delayUnits, userInfo);
            if (frame != nullptr) frames.pushBack(frame);
        }

        const float delayPerUnit = valueForKey(animationDict, "delayPerUnit").asFloat();
        // A missing loop count means one pass, while a 0 in the file is kept as 0.
        const unsigned int loopCount = loops.isNull() ? 1u : static_cast<unsigned int>(loops.asInt());
        Animation* animation = Animation::create(frames, delayPerUnit, loopCount);
        if (animation == nullptr) continue;
        animation->setRestoreOriginalFrame(restoreOriginalFrame);
        addAnimation(animation, entry.first);
    }
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist) {
    const Value& animations = valueForKey(dictionary, "animations");
    if (animations.getType() != Value::Type::MAP) return;

    // Stands only when there is no "properties" dictionary; otherwise "format" decides.
    int version = 1;
    const Value& properties = valueForKey(dictionary, "properties");
    if (properties.getType() == Value::Type::MAP) {
        const ValueMap& props = properties.asValueMap();
        version = valueForKey(props, "format").asInt();
        FileUtils* files = FileUtils::getInstance();
        for (const Value& sheet : vectorForKey(props, "spritesheets")) {
            // Sheet names are taken relative to the property list, so the list and its sheets can
            // move together.
            const std::string path = files->fullPathFromRelativeFile(sheet.asString(), plist);
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(path);
        }
    }

    switch (version) {
    case 1:
        parseVersion1(animations.asValueMap());
        break;
    case 2:
        parseVersion2(animations.asValueMap());
        break;
    // An unknown format adds no animations, though its sprite sheets are already in the cache by
    // now.
    default:
        break;
    }
}

void AnimationCache::addAnimationsWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plist);
    if (path.empty()) return;
    // The temporary map lives until the call returns, which covers the references the parsers take
    // into it.
    addAnimationsWithDictionary(files->getValueMapFromFile(path), plist);
}

} // namespace tessera
