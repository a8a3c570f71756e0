#pragma once
#include <rapidjson/document.h>
#include <unordered_map>
#include <vector>

namespace tessera {
class EventDispatcher;
class EventListener;
} // namespace tessera

namespace studio {

class BinLoader;
class TriggerObj;
struct stExpBinNode;

// Reads a scene's triggers: with a script engine the "Triggers" array goes to the scripts as
// JSON text; without one each trigger listens for its custom events natively.
class TriggerMng {
public:
    static TriggerMng* getInstance();
    static void destroyInstance();

    void parse(const rapidjson::Value& root);
    void parse(BinLoader* loader, stExpBinNode* root);
    TriggerObj* getTriggerObj(unsigned int id) const;
    void addEventListenerWithFixedPriority(tessera::EventListener* listener, int fixedPriority);
    void removeEventListener(tessera::EventListener* listener);

private:
    TriggerMng();
    ~TriggerMng();
    void keep(TriggerObj* trigger);

    std::unordered_map<unsigned int, TriggerObj*> _triggerObjs;
    // Triggers whose id was taken: still listening, released with the manager.
    std::vector<TriggerObj*> _shadowed;
    tessera::EventDispatcher* _eventDispatcher;
};

} // namespace studio
