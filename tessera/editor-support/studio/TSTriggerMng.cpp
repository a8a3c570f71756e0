/*
 * Loads a scene's triggers from JSON or the binary container and sends them one of two ways. With
 * a script engine, the trigger array is written as JSON text and handed over, and no native
 * trigger is built; the container form is first rebuilt as a JSON document with the same member
 * names. Without an engine, each trigger reads itself and is then kept here, retained, until the
 * manager is destroyed. The triggers register and remove their listeners through this manager,
 * which holds the event dispatcher for as long as it lives.
 */
#include "tessera/editor-support/studio/TSTriggerMng.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSJsonDepth.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/core/TSUtils.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/TSTriggerObj.h"
#include "tessera/scene2d/TSEventDispatcher.h"

namespace studio {

namespace {
TriggerMng* triggerMngInstance = nullptr;

// The editor-data configuration type of the script engine's entry.
constexpr int kTriggerMngConfigType = 1;
// A "value" of this member type goes to the scripts as text; other types are converted to numbers.
constexpr int kTriggerMngStringType = 5;
// Triggers nest about six levels; the text for the scripts is written recursively.
constexpr int kTriggerMngMaxDepth = 64;

bool triggerMngHasText(BinLoader* loader, const stExpBinNode& node) { return *node.getValue(loader) != '\0'; }

// Rebuilds a list of key and value pairs as JSON objects. The member's name picks its role: "key"
// is the key, and any other name is taken as the value, stored as text or as a number according to
// its type.
void triggerMngDataItems(BinLoader* loader, const stExpBinNode& list, rapidjson::Value& out,
                         rapidjson::Document::AllocatorType& allocator)
{
    out.SetArray();
    const int count = list.getChildNum();
    stExpBinNode* items = list.getChildArray(loader);
    for (int i = 0; i < count; ++i) {
        rapidjson::Value item(rapidjson::kObjectType);
        const int fields = items[i].getChildNum();
        stExpBinNode* members = items[i].getChildArray(loader);
        for (int m = 0; m < fields; ++m) {
            const char* name = members[m].getName(loader);
            const char* text = members[m].getValue(loader);
            if (std::strcmp(name, "key") == 0) {
                // An empty key is left out, so the item may carry a value alone. Texts are copied
                // through the allocator, which frees the JSON from the loader's memory.
                if (*text != '\0') item.AddMember("key", rapidjson::Value(text, allocator), allocator);
            } else if (members[m].getType(loader) == kTriggerMngStringType) {
                item.AddMember("value", rapidjson::Value(text, allocator), allocator);
            } else {
                const int asInt = std::atoi(text);
                const double asDouble = tessera::utils::atof(text);
                // Whole numbers are written as integers: "3" reads as 3 both ways, differs by 0
                // and stays 3, while "2.5" reads as 2 and 2.5, differs by 0.5 and is written as
                // 2.5.
                if (std::fabs(asDouble - asInt) < 1e-7)
                    item.AddMember("value", asInt, allocator);
                else
                    item.AddMember("value", asDouble, allocator);
            }
        }
        // PushBack moves the value into the array and leaves item null, which is why a new object
        // is made on every pass.
        out.PushBack(item, allocator);
    }
}

// Rebuilds conditions or actions, which share one layout: a class name and its data items. Members
// with other names are dropped, and an element without a class name is still added, so positions
// match the stored list.
void triggerMngClassList(BinLoader* loader, const stExpBinNode& list, rapidjson::Value& out,
                         rapidjson::Document::AllocatorType& allocator)
{
    out.SetArray();
    const int count = list.getChildNum();
    stExpBinNode* elements = list.getChildArray(loader);
    for (int e = 0; e < count; ++e) {
        rapidjson::Value element(rapidjson::kObjectType);
        const int fields = elements[e].getChildNum();
        stExpBinNode* members = elements[e].getChildArray(loader);
        for (int m = 0; m < fields; ++m) {
            const char* name = members[m].getName(loader);
            if (std::strcmp(name, "classname") == 0 && triggerMngHasText(loader, members[m])) {
                element.AddMember("classname", rapidjson::Value(members[m].getValue(loader), allocator), allocator);
            } else if (std::strcmp(name, "dataitems") == 0) {
                rapidjson::Value items;
                triggerMngDataItems(loader, members[m], items, allocator);
                element.AddMember("dataitems", items, allocator);
            }
        }
        out.PushBack(element, allocator);
    }
}

// Needs a current script engine, which both parse methods check first. The text belongs to the
// local buffer and is gone when this function returns.
void triggerMngToScripts(const rapidjson::Value& triggers)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    triggers.Accept(writer);
    tessera::ScriptEngineManager::currentEngine()->parseConfig(kTriggerMngConfigType, buffer.GetString());
}
} // namespace

TriggerMng::TriggerMng() : _eventDispatcher(tessera::EngineServices::getInstance()->getEventDispatcher())
{
    // The destructor still needs the dispatcher to take listeners out, so the manager holds its
    // own reference.
    _eventDispatcher->retain();
    _triggerObjs.max_load_factor(1.0f);
}

// Each trigger is told removeAll before its release, because its listeners call back through a
// plain pointer to it and must leave the dispatcher first. The dispatcher's reference is given up
// last, since those removals pass through it.
TriggerMng::~TriggerMng()
{
    for (auto& entry : _triggerObjs) {
        entry.second->removeAll();
        entry.second->release();
    }
    _triggerObjs.clear();
    for (TriggerObj* trigger : _shadowed) {
        trigger->removeAll();
        trigger->release();
    }
    _shadowed.clear();
    _eventDispatcher->release();
}

TriggerMng* TriggerMng::getInstance()
{
    if (triggerMngInstance == nullptr) triggerMngInstance = new TriggerMng();
    return triggerMngInstance;
}

void TriggerMng::destroyInstance()
{
    // Forgotten only after the delete: removeAll reaches the manager through getInstance.
    TriggerMng* manager = triggerMngInstance;
    if (manager == nullptr) return;
    delete manager;
    triggerMngInstance = nullptr;
}

// Takes a reference, as a new trigger is otherwise held only by the autorelease pool. The first
// trigger with an id owns it: if two have id 7, getTriggerObj(7) finds the first, and the second
// goes to _shadowed, where it still reacts to its events.
void TriggerMng::keep(TriggerObj* trigger)
{
    trigger->retain();
    if (!_triggerObjs.emplace(trigger->getId(), trigger).second) _shadowed.push_back(trigger);
}

void TriggerMng::parse(const rapidjson::Value& root)
{
    JsonDictionaryHelper* helper = JsonDictionaryHelper::getInstance();
    const int count = helper->getArrayCount(root, "Triggers");
    if (tessera::ScriptEngineManager::currentEngine() != nullptr) {
        // Leaving on a zero count also keeps root["Triggers"] from being asked of an object
        // without that member, which RapidJSON does not allow.
        if (count == 0) return;
        if (!tessera::jsonNestsWithin(root["Triggers"], kTriggerMngMaxDepth)) {
            tessera::log("TriggerMng: the triggers nest deeper than %d levels; left out", kTriggerMngMaxDepth);
            return;
        }
        triggerMngToScripts(root["Triggers"]);
        return;
    }
    for (int i = 0; i < count; ++i) {
        TriggerObj* trigger = TriggerObj::create();
        if (trigger == nullptr) continue;
        // The trigger must read itself before keep, which files it under the id found here.
        trigger->serialize(helper->getSubDictionary(root, "Triggers", i));
        keep(trigger);
    }
}

void TriggerMng::parse(BinLoader* loader, stExpBinNode* root)
{
    // The trigger list is member 13 of the scene's root, so at least 14 members are needed before
    // it can be indexed.
    if (root->getChildNum() <= 13) return;
    const stExpBinNode& list = root->getChildArray(loader)[13];
    const int count = list.getChildNum();
    stExpBinNode* elements = list.getChildArray(loader);
    if (tessera::ScriptEngineManager::currentEngine() != nullptr) {
        if (count == 0) return;
        // The document is itself the array, the same shape the JSON path passes on from
        // "Triggers".
        rapidjson::Document document(rapidjson::kArrayType);
        auto& allocator = document.GetAllocator();
        for (int t = 0; t < count; ++t) {
            rapidjson::Value trigger(rapidjson::kObjectType);
            const int fields = elements[t].getChildNum();
            stExpBinNode* members = elements[t].getChildArray(loader);
            for (int m = 0; m < fields; ++m) {
                const char* name = members[m].getName(loader);
                if (std::strcmp(name, "id") == 0) {
                    if (triggerMngHasText(loader, members[m]))
                        trigger.AddMember("id", std::atoi(members[m].getValue(loader)), allocator);
                } else if (std::strcmp(name, "events") == 0) {
                    rapidjson::Value events(rapidjson::kArrayType);
                    const int eventCount = members[m].getChildNum();
                    stExpBinNode* eventNodes = members[m].getChildArray(loader);
                    for (int e = 0; e < eventCount; ++e) {
                        // An event counts only if its first member is named "id" and has text;
                        // otherwise it is skipped. Events with ids "3" and "" thus become an array
                        // holding the one object with id 3.
                        if (eventNodes[e].getChildNum() < 1) continue;
                        const stExpBinNode& first = eventNodes[e].getChildArray(loader)[0];
                        if (std::strcmp(first.getName(loader), "id") != 0 || !triggerMngHasText(loader, first)) continue;
                        rapidjson::Value event(rapidjson::kObjectType);
                        event.AddMember("id", std::atoi(first.getValue(loader)), allocator);
                        events.PushBack(event, allocator);
                    }
                    trigger.AddMember("events", events, allocator);
                } else if (std::strcmp(name, "conditions") == 0 || std::strcmp(name, "actions") == 0) {
                    rapidjson::Value list;
                    triggerMngClassList(loader, members[m], list, allocator);
                    // This name is text known only at run time, so it is copied; the literal names
                    // above can be referenced without a copy.
                    trigger.AddMember(rapidjson::Value(name, allocator), list, allocator);
                }
            }
            document.PushBack(trigger, allocator);
        }
        triggerMngToScripts(document);
        return;
    }
    for (int t = 0; t < count; ++t) {
        TriggerObj* trigger = TriggerObj::create();
        if (trigger == nullptr) continue;
        // Each trigger reads its members straight from the container, with no JSON built in
        // between.
        trigger->serialize(loader, &elements[t]);
        keep(trigger);
    }
}

// Gives a borrowed pointer, or null for an unknown id. It stays good while the manager lives,
// unless the caller retains the trigger.
TriggerObj* TriggerMng::getTriggerObj(unsigned int id) const
{
    auto it = _triggerObjs.find(id);
    return it == _triggerObjs.end() ? nullptr : it->second;
}

void TriggerMng::addEventListenerWithFixedPriority(tessera::EventListener* listener, int fixedPriority)
{
    _eventDispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
}

void TriggerMng::removeEventListener(tessera::EventListener* listener)
{
    _eventDispatcher->removeEventListener(listener);
}

} // namespace studio
