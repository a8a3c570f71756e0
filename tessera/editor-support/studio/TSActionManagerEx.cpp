/*
 * Keeps the animations read from UI files in one shared dictionary and plays or stops them by file
 * and animation name. The two init functions fill a list from JSON or binary data and store it
 * under the file's bare name; lookups shorten their file name the same way. getActionByName does
 * the searching for the play and stop calls, which hand back the action found or null.
 */
#include "tessera/core/TSScriptSupport.h"
#include "tessera/editor-support/studio/TSActionManagerEx.h"

#include <cstring>

#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"

namespace studio {

namespace {
ActionManagerEx* actionManagerExInstance = nullptr;

// Cuts the path up to the last slash, so ui/menu/Main.json becomes Main.json, and files of the
// same name in different folders share one key. Null becomes the empty key.
std::string actionManagerExKey(const char* fileName)
{
    const std::string path = fileName != nullptr ? fileName : "";
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

ActionManagerEx::ActionManagerEx() { _actionDic.max_load_factor(1.0f); }

ActionManagerEx::~ActionManagerEx()
{
    _actionDic.clear();
    tessera::ScriptEngineManager::removePlainObject(this);
}

ActionManagerEx* ActionManagerEx::getInstance()
{
    if (actionManagerExInstance == nullptr) actionManagerExInstance = new ActionManagerEx();
    return actionManagerExInstance;
}

// A later getInstance makes a new, empty manager.
void ActionManagerEx::destroyInstance()
{
    if (actionManagerExInstance == nullptr) return;
    // The destructor only clears the dictionary, so running actions have to be stopped before the
    // delete.
    actionManagerExInstance->releaseActions();
    delete actionManagerExInstance;
    actionManagerExInstance = nullptr;
}

void ActionManagerEx::initWithDictionary(const char* fileName, const rapidjson::Value& value, tessera::Ref* root)
{
    JsonDictionaryHelper* helper = JsonDictionaryHelper::getInstance();
    tessera::Vector<ActionObject*> list;
    const int count = helper->getArrayCount(value, "actionlist");
    for (int i = 0; i < count; ++i) {
        auto* action = tessera::autoreleased(new ActionObject());
        action->initWithDictionary(helper->getSubDictionary(value, "actionlist", i), root);
        list.pushBack(action);
    }
    // Replaces an earlier list under this key, even when the new one is empty.
    _actionDic[actionManagerExKey(fileName)] = list;
}

void ActionManagerEx::initWithBinary(const char* fileName, tessera::Ref* root, BinLoader* loader, stExpBinNode* node)
{
    tessera::Vector<ActionObject*> list;
    const int count = node->getChildNum();
    stExpBinNode* members = node->getChildArray(loader);
    for (int i = 0; i < count; ++i) {
        // Only the first member of this name is read; the break below ends the search.
        if (std::strcmp(members[i].getName(loader), "actionlist") != 0) continue;
        const int actions = members[i].getChildNum();
        stExpBinNode* elements = members[i].getChildArray(loader);
        for (int a = 0; a < actions; ++a) {
            auto* action = tessera::autoreleased(new ActionObject());
            action->initWithBinary(loader, &elements[a], root);
            list.pushBack(action);
        }
        break;
    }
    _actionDic[actionManagerExKey(fileName)] = list;
}

// An unknown file, or a null or unknown action name, gives null; among duplicate names the first
// in file order wins.
ActionObject* ActionManagerEx::getActionByName(const char* fileName, const char* actionName)
{
    auto it = _actionDic.find(actionManagerExKey(fileName));
    if (it == _actionDic.end() || actionName == nullptr) return nullptr;
    for (ActionObject* action : it->second)
        if (std::strcmp(action->getName(), actionName) == 0) return action;
    return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const char* fileName, const char* actionName)
{
    ActionObject* action = getActionByName(fileName, actionName);
    if (action != nullptr) action->play();
    return action;
}

// If no action is found, the callback is dropped; the null result tells the caller so.
ActionObject* ActionManagerEx::playActionByName(const char* fileName, const char* actionName,
                                                tessera::CallFunc* callback)
{
    ActionObject* action = getActionByName(fileName, actionName);
    if (action != nullptr) action->play(callback);
    return action;
}

ActionObject* ActionManagerEx::stopActionByName(const char* fileName, const char* actionName)
{
    ActionObject* action = getActionByName(fileName, actionName);
    if (action != nullptr) action->stop();
    return action;
}

// Stops first, because after the clear the manager has no pointers left to stop them by. The
// manager itself stays usable.
void ActionManagerEx::releaseActions()
{
    for (auto& entry : _actionDic)
        for (ActionObject* action : entry.second) action->stop();
    _actionDic.clear();
}

} // namespace studio
