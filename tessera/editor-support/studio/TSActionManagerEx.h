/*
 * Declares the one shared manager that loads, finds, plays and stops UI animations; a file has to
 * go through an init function before its actions can be found by name.
 */
#pragma once
#include <rapidjson/document.h>
#include <string>
#include <unordered_map>

#include "tessera/core/TSVector.h"
#include "tessera/editor-support/studio/TSActionObject.h"

namespace tessera {
class CallFunc;
}

namespace studio {

// The animations of older UI files, by file name (the part after the last "/") and name.
class ActionManagerEx {
public:
    static ActionManagerEx* getInstance();
    static void destroyInstance();

    void initWithDictionary(const char* fileName, const rapidjson::Value& value, tessera::Ref* root);
    void initWithBinary(const char* fileName, tessera::Ref* root, BinLoader* loader, stExpBinNode* node);
    ActionObject* getActionByName(const char* fileName, const char* actionName);
    ActionObject* playActionByName(const char* fileName, const char* actionName);
    ActionObject* playActionByName(const char* fileName, const char* actionName, tessera::CallFunc* callback);
    ActionObject* stopActionByName(const char* fileName, const char* actionName);
    void releaseActions();

private:
    // Private, so instances come and go only through getInstance and destroyInstance.
    ActionManagerEx();
    ~ActionManagerEx();

    // Each list keeps the order of the file; its key comes from actionManagerExKey.
    std::unordered_map<std::string, tessera::Vector<ActionObject*>> _actionDic;
};

} // namespace studio
