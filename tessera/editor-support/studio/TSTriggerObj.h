#pragma once
#include <rapidjson/document.h>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSVector.h"
#include "tessera/events/TSEventListenerCustom.h"

namespace studio {

class BinLoader;
struct stExpBinNode;

// A condition of a scene trigger: game code registers its classes by name in the object factory.
class BaseTriggerCondition : public tessera::Ref {
public:
    virtual bool init() { return true; }
    virtual bool detect() { return true; }
    virtual void serialize(const rapidjson::Value&) {}
    // `node` is the element's members after the class name, `count` of them.
    virtual void serialize(BinLoader*, stExpBinNode*, int) {}
    virtual void removeAll() {}
};

// An action of a scene trigger, registered by name like the conditions.
class BaseTriggerAction : public tessera::Ref {
public:
    virtual bool init() { return true; }
    virtual void done() {}
    virtual void serialize(const rapidjson::Value&) {}
    virtual void serialize(BinLoader*, stExpBinNode*, int) {}
    virtual void removeAll() {}
};

// When one of its events happens and one of its conditions holds (or it has none), it runs all
// its actions. The event of id n is the custom event named n.
class TriggerObj : public tessera::Ref {
public:
    static TriggerObj* create();
    ~TriggerObj() override;

    virtual bool init() { return true; }
    virtual bool detect();
    virtual void done();
    virtual void removeAll();
    virtual void serialize(const rapidjson::Value& value);
    virtual void serialize(BinLoader* loader, stExpBinNode* node);
    unsigned int getId() const { return _id; }

private:
    TriggerObj() = default;
    void listenTo(int eventId);
    void addCondition(tessera::Ref* object);
    void addAction(tessera::Ref* object);

    tessera::Vector<BaseTriggerCondition*> _conditions;
    tessera::Vector<BaseTriggerAction*> _actions;
    unsigned int _id = 0xFFFFFFFFu;
    tessera::Vector<tessera::EventListenerCustom*> _listeners;
};

} // namespace studio
