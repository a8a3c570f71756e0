/*
 * Builds a trigger from its stored form and runs it when one of its events arrives. Reading
 * creates the conditions and actions by class name through the object factory, then makes one
 * custom event listener per event id. An arriving event asks detect first and, if that agrees,
 * runs done. removeAll has to come before the trigger's last release, because the listeners
 * registered with the dispatcher point back to the trigger without holding it.
 */
#include "tessera/editor-support/studio/TSTriggerObj.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tessera/core/TSObjectFactory.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/editor-support/studio/TSBinLoader.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/TSTriggerMng.h"

namespace studio {

// The result belongs to the autorelease pool, so a caller that wants to keep it must retain it.
TriggerObj* TriggerObj::create()
{
    auto* trigger = new TriggerObj();
    if (!trigger->init()) {
        delete trigger;
        return nullptr;
    }
    return tessera::autoreleased(trigger);
}

TriggerObj::~TriggerObj() = default;

// Conditions and actions are the game's: one may destroy the trigger manager, emptying these
// lists. The lists as they were are walked, held, and each entry still listed is run.
bool TriggerObj::detect()
{
    // A trigger without conditions fires on every event it listens for.
    if (_conditions.empty()) return true;
    const tessera::Vector<BaseTriggerCondition*> conditions = _conditions;
    // One condition that holds is enough, and the rest are not asked: with answers no, yes, no,
    // the third is never called.
    for (BaseTriggerCondition* condition : conditions)
        if (_conditions.contains(condition) && condition->detect()) return true;
    return false;
}

void TriggerObj::done()
{
    const tessera::Vector<BaseTriggerAction*> actions = _actions;
    for (BaseTriggerAction* action : actions)
        if (_actions.contains(action)) action->done();
}

// Conditions and actions are told while the lists still hold them, then the listeners leave the
// dispatcher, and only then are the references dropped. The manager must still be reachable here,
// as getInstance would otherwise create a new one.
void TriggerObj::removeAll()
{
    for (BaseTriggerCondition* condition : _conditions) condition->removeAll();
    for (BaseTriggerAction* action : _actions) action->removeAll();
    for (tessera::EventListenerCustom* listener : _listeners) TriggerMng::getInstance()->removeEventListener(listener);
    _conditions.clear();
    _actions.clear();
    _listeners.clear();
}

void TriggerObj::listenTo(int eventId)
{
    if (eventId < 0) return;
    // The largest int, 2147483647, has 10 digits, so with its terminator the name takes at most 11
    // of the 16 bytes.
    char name[16];
    std::snprintf(name, sizeof name, "%d", eventId);
    auto* listener = tessera::EventListenerCustom::create(name, [this](tessera::EventCustom*) {
        // An action may destroy the manager and with it the last other reference to this trigger;
        // the hold keeps the object alive until detect and done have both returned.
        const tessera::RefHold<TriggerObj> hold(this);
        if (detect()) done();
    });
    _listeners.pushBack(listener);
    TriggerMng::getInstance()->addEventListenerWithFixedPriority(listener, 1);
}

void TriggerObj::serialize(const rapidjson::Value& value)
{
    JsonDictionaryHelper* helper = JsonDictionaryHelper::getInstance();
    tessera::ObjectFactory* factory = tessera::ObjectFactory::getInstance();
    // The cast wraps a negative id: -1 becomes 4294967295, the same value an unread trigger has.
    _id = static_cast<unsigned int>(helper->getIntValue(value, "id"));
    int count = helper->getArrayCount(value, "conditions");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& element = helper->getSubDictionary(value, "conditions", i);
        const char* className = helper->getStringValue(element, "classname");
        if (className == nullptr) continue;
        // The cast gives null both for a name that creates nothing and for an object that is not a
        // condition; either way the element is skipped and the others still load.
        auto* condition = dynamic_cast<BaseTriggerCondition*>(factory->createObject(className));
        if (condition == nullptr) continue;
        // The fields are read before init, so a condition's init can rely on them. Actions follow
        // the same order.
        condition->serialize(element);
        condition->init();
        _conditions.pushBack(condition);
    }
    count = helper->getArrayCount(value, "actions");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& element = helper->getSubDictionary(value, "actions", i);
        const char* className = helper->getStringValue(element, "classname");
        if (className == nullptr) continue;
        auto* action = dynamic_cast<BaseTriggerAction*>(factory->createObject(className));
        if (action == nullptr) continue;
        action->serialize(element);
        action->init();
        _actions.pushBack(action);
    }
    // Listening starts last, when the conditions and actions are already in place.
    count = helper->getArrayCount(value, "events");
    for (int i = 0; i < count; ++i)
        listenTo(helper->getIntValue(helper->getSubDictionary(value, "events", i), "id"));
}

void TriggerObj::serialize(BinLoader* loader, stExpBinNode* node)
{
    tessera::ObjectFactory* factory = tessera::ObjectFactory::getInstance();
    const int count = node->getChildNum();
    stExpBinNode* members = node->getChildArray(loader);
    for (int i = 0; i < count; ++i) {
        const char* key = members[i].getName(loader);
        const int elements = members[i].getChildNum();
        stExpBinNode* list = members[i].getChildArray(loader);
        if (std::strcmp(key, "id") == 0) {
            const char* text = members[i].getValue(loader);
            if (*text != '\0') _id = static_cast<unsigned int>(std::atoi(text));
        } else if (std::strcmp(key, "conditions") == 0 || std::strcmp(key, "actions") == 0) {
            // Only "conditions" and "actions" reach this point, so the first letter tells them
            // apart.
            const bool conditions = key[0] == 'c';
            for (int e = 0; e < elements; ++e) {
                const int fields = list[e].getChildNum();
                if (fields < 1) continue;
                stExpBinNode* fieldNodes = list[e].getChildArray(loader);
                const char* className = fieldNodes[0].getValue(loader);
                if (*className == '\0') continue;
                tessera::Ref* object = factory->createObject(className);
                if (conditions) {
                    auto* condition = dynamic_cast<BaseTriggerCondition*>(object);
                    if (condition == nullptr) continue;
                    // Member 0 is the class name and is not passed on: an element with 4 members
                    // hands over a pointer to member 1 and a count of 3.
                    condition->serialize(loader, fieldNodes + 1, fields - 1);
                    condition->init();
                    _conditions.pushBack(condition);
                } else {
                    auto* action = dynamic_cast<BaseTriggerAction*>(object);
                    if (action == nullptr) continue;
                    action->serialize(loader, fieldNodes + 1, fields - 1);
                    action->init();
                    _actions.pushBack(action);
                }
            }
        } else if (std::strcmp(key, "events") == 0) {
            for (int e = 0; e < elements; ++e) {
                if (list[e].getChildNum() < 1) continue;
                // The event's id is taken by position, as the value of its first member; an event
                // with no members or an empty value adds no listener.
                const char* text = list[e].getChildArray(loader)[0].getValue(loader);
                if (*text != '\0') listenTo(std::atoi(text));
            }
        }
    }
}

} // namespace studio
