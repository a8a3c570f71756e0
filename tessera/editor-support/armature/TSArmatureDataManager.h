/*
 * Declares a registry that keeps armature, animation and texture data in three separate maps, so
 * the same name can stand in more than one of them. Callers add data themselves or have a
 * configuration file loaded, at once or through the asynchronous overloads. A fourth table holds a
 * ConfigFileRecord per configuration path, beside the data maps and not inside them.
 */
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSMap.h"
#include "tessera/core/TSRef.h"
#include "tessera/editor-support/armature/TSDatas.h"
#include "tessera/core/TSScheduler.h"

namespace studio {

// Everything one configuration file added, so that it can be unloaded as a unit.
struct ConfigFileRecord {
    // These lists hold names and no pointers, so a record keeps none of the data alive.
    std::vector<std::string> spriteSheets;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

// The process-wide registry of armature, animation and texture data by name.
class ArmatureDataManager : public tessera::Ref {
public:
    static ArmatureDataManager* getInstance();
    static void destroyInstance();

    virtual bool init();
    virtual void removeArmatureFileInfo(const std::string& configFilePath);

    void addArmatureData(const std::string& id, ArmatureData* armatureData, const std::string& configFilePath = "");
    // No reference is taken for the caller here, so code that keeps the pointer beyond a later
    // removal needs its own.
    ArmatureData* getArmatureData(const std::string& id) { return _armatureDatas.at(id); }
    // This erases the map entry and nothing else; a ConfigFileRecord that lists the name is not
    // touched.
    void removeArmatureData(const std::string& id) { _armatureDatas.erase(id); }
    void addAnimationData(const std::string& id, AnimationData* animationData, const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id) { return _animationDatas.at(id); }
    void removeAnimationData(const std::string& id) { _animationDatas.erase(id); }
    void addTextureData(const std::string& id, TextureData* textureData, const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id) { return _textureDatas.at(id); }
    void removeTextureData(const std::string& id) { _textureDatas.erase(id); }

    // Loads a configuration file through the data reader, sprite sheets named inside included.
    void addArmatureFileInfo(const std::string& configFilePath);
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);
    // Queues the file for the loader thread; the selector gets the loaded fraction at each pickup.
    void addArmatureFileInfoAsync(const std::string& configFilePath, tessera::Ref* target,
                                  tessera::SEL_SCHEDULE selector);
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, tessera::Ref* target,
                                  tessera::SEL_SCHEDULE selector);
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");
    bool isAutoLoadSpriteFile() const { return _autoLoadSpriteFile; }

    // These return the live maps, so adding or removing data inside a loop over one changes the
    // container being walked.
    const tessera::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
    const tessera::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
    const tessera::Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }
    // Null for a configuration that added nothing.
    const ConfigFileRecord* getConfigFileRecord(const std::string& configFilePath) const;

private:
    ArmatureDataManager() = default;

    tessera::Map<std::string, ArmatureData*> _armatureDatas;
    tessera::Map<std::string, AnimationData*> _animationDatas;
    tessera::Map<std::string, TextureData*> _textureDatas;
    // Outside code can read this flag but has no setter for it.
    bool _autoLoadSpriteFile = false;
    // Pointers to the elements of an unordered_map survive a rehash but not an erase, so a pointer
    // to a record lasts until its entry goes.
    std::unordered_map<std::string, ConfigFileRecord> _configFileRecords;
};

} // namespace studio
