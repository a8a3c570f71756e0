#pragma once
// The shared table of sprite frames by name, filled from sprite-sheet property lists.
//
// Sheet keys: "frames" (name -> frame dictionary), "metadata" with "format" (0 to 3),
// "size" (texture pixels, for polygon texture coordinates) and "textureFileName"
// (relative to the sheet). Every value in a sheet is in pixels.

#include <string>
#include <unordered_set>

#include "tessera/core/TSMap.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSValue.h"
#include "tessera/scene2d/TSSpriteFrame.h"

namespace tessera {

class Texture2D;

class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    ~SpriteFrameCache() override;
    bool init();

    // Loads the sheet and its texture ("textureFileName", else the sheet's name with
    // ".png"). A sheet already loaded under the same name is not read again.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // A sheet given as property-list text; not recorded as loaded.
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    // By the name as the caller gave it, not its full path.
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    // Retains `frame`, releasing one stored under `frameName` before.
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    // By name, then by alias; null when neither is known.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    void removeSpriteFrames();
    // Drops the frames held by nobody else, with their nine-patch insets.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);

    // Reloads the texture of a loaded sheet and remakes its frames. False when the sheet
    // was not loaded.
    bool reloadTexture(const std::string& plist);

protected:
    SpriteFrameCache();

    void addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture);
    void removeSpriteFramesFromDictionary(ValueMap& dictionary);
    void reloadSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture);
    // The frame a sheet entry describes, or null for a format no frame can be made of.
    SpriteFrame* makeFrame(const ValueMap& frameDict, int format, Texture2D* texture, const std::string& name);

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;  // alias -> frame name
    std::unordered_set<std::string> _loadedFileNames;
};

} // namespace tessera
