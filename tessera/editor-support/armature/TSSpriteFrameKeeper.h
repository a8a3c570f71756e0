#pragma once
#include <map>
#include <string>
#include <vector>

namespace tessera {
class SpriteFrame;
}

namespace studio {

// Holds an extra reference to every frame of the sprite sheets the armature registry loaded, so
// that purging unused frames keeps them until the registry removes the sheet.
class SpriteFrameKeeper {
public:
    static SpriteFrameKeeper* getInstance();
    // Removes every sheet and forgets the keeper.
    static void purge();

    void addSpriteSheet(const std::string& plistPath, const std::string& imagePath);
    void removeSpriteSheet(const std::string& plistPath);
    void retainSpriteFrames(const std::string& plistPath);
    void releaseSpriteFrames(const std::string& plistPath);

    // The frames held for a sheet (null entries for names the cache lacked); null when none.
    const std::vector<tessera::SpriteFrame*>* getSpriteFrames(const std::string& plistPath) const;

private:
    SpriteFrameKeeper() = default;
    ~SpriteFrameKeeper();

    std::map<std::string, std::vector<tessera::SpriteFrame*>> _sheets;
};

} // namespace studio
