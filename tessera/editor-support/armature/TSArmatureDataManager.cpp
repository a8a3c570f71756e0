/*
 * Keeps armature, animation and texture data by id in one shared manager, and records which ids
 * and sprite sheets each config file brought in. The addArmatureFileInfo calls open a record and
 * hand the parsing to DataReaderHelper, while sprite sheets go to SpriteFrameKeeper. The
 * add...Data methods file each item under its config path. removeArmatureFileInfo() reads that
 * record back to undo the load.
 */
#include "tessera/editor-support/armature/TSArmatureDataManager.h"

#include <algorithm>

#include "tessera/core/TSLog.h"
#include "tessera/editor-support/armature/TSDataReaderHelper.h"
#include "tessera/editor-support/armature/TSSpriteFrameKeeper.h"

namespace studio {

namespace {
ArmatureDataManager* armatureDataManagerInstance = nullptr;
} // namespace

// Creates the manager on first use. If init() fails, the object is released and null is returned,
// and the next call tries again.
ArmatureDataManager* ArmatureDataManager::getInstance()
{
    if (armatureDataManagerInstance == nullptr) {
        armatureDataManagerInstance = new ArmatureDataManager();
        if (!armatureDataManagerInstance->init()) {
            armatureDataManagerInstance->release();
            armatureDataManagerInstance = nullptr;
        }
    }
    return armatureDataManagerInstance;
}

void ArmatureDataManager::destroyInstance()
{
    SpriteFrameKeeper::purge();
    DataReaderHelper::destroyInstance();
    if (armatureDataManagerInstance != nullptr) armatureDataManagerInstance->release();
    // Clearing the pointer lets a later getInstance() build a fresh manager. Pointers obtained
    // earlier must not be used after this.
    armatureDataManagerInstance = nullptr;
}

bool ArmatureDataManager::init()
{
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    return true;
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath)
{
    auto it = _configFileRecords.find(configFilePath);
    if (it != _configFileRecords.end()) {
        // The loops walk a copy, and the entry is erased by key rather than through the iterator,
        // so neither depends on the map staying unchanged during the removal calls.
        const ConfigFileRecord record = it->second;
        for (const std::string& name : record.armatures) removeArmatureData(name);
        for (const std::string& name : record.animations) removeAnimationData(name);
        for (const std::string& name : record.textures) removeTextureData(name);
        for (const std::string& sheet : record.spriteSheets) SpriteFrameKeeper::getInstance()->removeSpriteSheet(sheet);
        _configFileRecords.erase(configFilePath);
    }
    // This runs even when the path has no record, so the reader is told in either case.
    DataReaderHelper::getInstance()->forgetConfigFile(configFilePath);
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath)
{
    // Indexing creates the record if the path has none yet, so data may be added without a prior
    // addArmatureFileInfo() call.
    _configFileRecords[configFilePath].armatures.push_back(id);
    _armatureDatas.insert(id, armatureData);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath)
{
    _configFileRecords[configFilePath].animations.push_back(id);
    _animationDatas.insert(id, animationData);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath)
{
    _configFileRecords[configFilePath].textures.push_back(id);
    _textureDatas.insert(id, textureData);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath)
{
    // The bare index expression has an effect: it creates an empty record, so
    // getConfigFileRecord() finds the path even if the load adds nothing.
    _configFileRecords[configFilePath];
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->loadDataFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath)
{
    _configFileRecords[configFilePath];
    // The sheet is named by the caller here, so automatic loading is switched off before the load
    // starts. The flag belongs to the whole manager, and each of these calls overwrites it.
    _autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->loadDataFile(configFilePath);
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath, tessera::Ref* target,
                                                   tessera::SEL_SCHEDULE selector)
{
    _configFileRecords[configFilePath];
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance()->loadDataFileAsync("", "", configFilePath, target, selector);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& configFilePath, tessera::Ref* target,
                                                   tessera::SEL_SCHEDULE selector)
{
    _configFileRecords[configFilePath];
    _autoLoadSpriteFile = false;
    DataReaderHelper::getInstance()->loadDataFileAsync(imagePath, plistPath, configFilePath, target, selector);
    // The sheet is registered right after the load is requested, not from the selector's callback.
    // The plist comes first here but second in this method's own parameters, and as both are
    // strings the compiler would not notice a swap.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath)
{
    // Each call adds an entry, even for a plist already listed, so removal makes one
    // removeSpriteSheet() call per addition.
    _configFileRecords[configFilePath].spriteSheets.push_back(plistPath);
    SpriteFrameKeeper::getInstance()->addSpriteSheet(plistPath, imagePath);
}

const ConfigFileRecord* ArmatureDataManager::getConfigFileRecord(const std::string& configFilePath) const
{
    auto it = _configFileRecords.find(configFilePath);
    // The pointer leads into the manager's own map, so it must not be kept past the removal of
    // that path. An unknown path gives null and, unlike indexing, creates no record.
    return it != _configFileRecords.end() ? &it->second : nullptr;
}

} // namespace studio
