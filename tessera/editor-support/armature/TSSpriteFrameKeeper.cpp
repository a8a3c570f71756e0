/*
 * Pairs the loading and removal of sprite sheets in the shared frame cache with a reference of its
 * own on each frame found. Frames are grouped by plist path in _sheets, and that entry decides
 * what a later release gives back. The keeper is created on first use, and purge removes the
 * sheets it still holds.
 */
#include "tessera/editor-support/armature/TSSpriteFrameKeeper.h"

#include "tessera/core/TSValue.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace studio {

namespace {
SpriteFrameKeeper* spriteFrameKeeperInstance = nullptr;
} // namespace

SpriteFrameKeeper* SpriteFrameKeeper::getInstance()
{
    if (spriteFrameKeeperInstance == nullptr) spriteFrameKeeperInstance = new SpriteFrameKeeper();
    return spriteFrameKeeperInstance;
}

void SpriteFrameKeeper::purge()
{
    delete spriteFrameKeeperInstance;
    spriteFrameKeeperInstance = nullptr;
}

SpriteFrameKeeper::~SpriteFrameKeeper()
{
    // removeSpriteSheet erases from the map: walk a copy of its keys.
    std::vector<std::string> paths;
    for (const auto& sheet : _sheets) paths.push_back(sheet.first);
    for (const std::string& path : paths) removeSpriteSheet(path);
}

void SpriteFrameKeeper::addSpriteSheet(const std::string& plistPath, const std::string& imagePath)
{
    tessera::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    // Must follow the load, because frames are looked up by name in the cache.
    retainSpriteFrames(plistPath);
}

void SpriteFrameKeeper::removeSpriteSheet(const std::string& plistPath)
{
    tessera::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plistPath);
    releaseSpriteFrames(plistPath);
}

void SpriteFrameKeeper::retainSpriteFrames(const std::string& plistPath)
{
    // A path already held is not retained again, so one release undoes any number of adds.
    if (_sheets.count(plistPath) != 0) return;
    auto* files = tessera::FileUtils::getInstance();
    const tessera::ValueMap sheet = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
    std::vector<tessera::SpriteFrame*> frames;
    auto it = sheet.find("frames");
    if (it != sheet.end() && it->second.getType() == tessera::Value::Type::MAP) {
        for (const auto& entry : it->second.asValueMap()) {
            tessera::SpriteFrame* frame = tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName(entry.first);
            if (frame != nullptr) frame->retain();
            // Missing frames keep a null place, so the list has one entry per name in the sheet.
            frames.push_back(frame);
        }
    }
    // Stored even when empty, which makes later calls for this path return early.
    _sheets[plistPath] = std::move(frames);
}

void SpriteFrameKeeper::releaseSpriteFrames(const std::string& plistPath)
{
    auto it = _sheets.find(plistPath);
    if (it == _sheets.end()) return;
    for (tessera::SpriteFrame* frame : it->second) {
        if (frame != nullptr) frame->release();
    }
    _sheets.erase(it);
}

const std::vector<tessera::SpriteFrame*>* SpriteFrameKeeper::getSpriteFrames(const std::string& plistPath) const
{
    auto it = _sheets.find(plistPath);
    // Points into the map, so it is valid only until the sheet is released.
    return it != _sheets.end() ? &it->second : nullptr;
}

} // namespace studio
