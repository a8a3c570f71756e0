// Scene triggers read natively (no script engine in these tests): conditions and actions made by
// class name, firing on the custom events named by their event ids.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSTriggerMng.h"
#include "tessera/editor-support/studio/TSTriggerObj.h"
#include "tessera/scene2d/TSEventDispatcher.h"

namespace {

// Shared by all actions, because the factory makes them through a function without arguments and
// so cannot hand them a log. SetUp empties it.
std::vector<std::string> triggerTestLog;

class TriggerTestAction : public studio::BaseTriggerAction {
public:
    static tessera::Ref* make() { return tessera::autoreleased(new TriggerTestAction()); }
    void serialize(const rapidjson::Value& value) override
    {
        const rapidjson::Value& items = value["dataitems"];
        // With an empty list, or something that is not an array, the word stays empty.
        if (items.IsArray() && !items.Empty()) word = items[0]["value"].GetString();
    }
    void done() override
    {
        // Logged before the manager is destroyed, so "quit" is in the log even though its own
        // trigger goes away during this call.
        triggerTestLog.push_back(word);
        // A game's action that ends the level: the manager and its triggers go.
        if (word == "quit") studio::TriggerMng::destroyInstance();
    }
    std::string word;
};

class TriggerTestCondition : public studio::BaseTriggerCondition {
public:
    static tessera::Ref* make() { return tessera::autoreleased(new TriggerTestCondition()); }
    void serialize(const rapidjson::Value& value) override
    {
        const rapidjson::Value& items = value["dataitems"];
        // Without any data item the condition does not hold; otherwise any integer but 0 makes it
        // hold.
        pass = items.IsArray() && !items.Empty() && items[0]["value"].GetInt() != 0;
    }
    bool detect() override { return pass; }
    bool pass = false;
};

// These register at program start, under exactly the names the "classname" entries of the scenes
// below use.
const tessera::ObjectFactory::TypeEntry triggerTestActionType("TriggerTestAction", &TriggerTestAction::make);
const tessera::ObjectFactory::TypeEntry triggerTestConditionType("TriggerTestCondition", &TriggerTestCondition::make);

class TriggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        triggerTestLog.clear();
        tessera::EventDispatcher* dispatcher = tessera::Director::getInstance()->getEventDispatcher();
        // The director's dispatcher outlives the test, so its state is remembered here and put
        // back in TearDown.
        wasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
    }
    void TearDown() override
    {
        // Triggers left over from one test would otherwise answer the events of the next.
        studio::TriggerMng::destroyInstance();
        tessera::Director::getInstance()->getEventDispatcher()->setEnabled(wasEnabled);
    }
    // The event name is the event id written as decimal text, as in fire("3") for {"id":3}.
    static void fire(const char* name) { tessera::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(name); }

    tessera::AutoreleasePool pool{"triggers"};
    bool wasEnabled = false;
};

std::string triggerTestAction(const char* word)
{
    // For "open" this gives
    // {"classname":"TriggerTestAction","dataitems":[{"key":"word","value":"open"}]}. The word is
    // not escaped, so it must contain no quotes or backslashes.
    return std::string(R"({"classname":"TriggerTestAction","dataitems":[{"key":"word","value":")") + word + "\"}]}";
}

TEST_F(TriggerTest, TriggersFireOnTheirEventsWhenAConditionHolds)
{
    // Trigger 1 listens to 3, 7 and -2 without conditions. Trigger 2 listens to 3 with one failing
    // condition, one of an unknown class and one without a class name. The third trigger repeats
    // id 1, listens to 7 and has no "conditions" key at all.
    const std::string scene = std::string(R"({"Triggers":[)") +
        R"({"id":1,"events":[{"id":3},{"id":7},{"id":-2}],"conditions":[],"actions":[)" + triggerTestAction("open") +
        "]}," +
        R"({"id":2,"events":[{"id":3}],"conditions":[)"
        R"({"classname":"TriggerTestCondition","dataitems":[{"key":"pass","value":0}]},)"
        R"({"classname":"NoSuchCondition"},{"dataitems":[]}],"actions":[)" + triggerTestAction("never") + "]}," +
        R"({"id":1,"events":[{"id":7}],"actions":[)" + triggerTestAction("twin") + "]}" + "]}";
    rapidjson::Document document;
    document.Parse(scene.c_str());
    ASSERT_FALSE(document.HasParseError());
    studio::TriggerMng::getInstance()->parse(document);
    // Drops the autoreleased references, so from here on the triggers live only through what the
    // manager and dispatcher hold.
    pool.clear();

    fire("3");
    EXPECT_EQ(triggerTestLog, std::vector<std::string>{"open"}) << "trigger 2's only condition fails";
    fire("7");
    EXPECT_EQ(triggerTestLog, (std::vector<std::string>{"open", "open", "twin"}))
        << "the trigger whose id was taken still fires";
    fire("-2");
    fire("4");
    // Neither event adds a word: the negative id in trigger 1 never fires, and no trigger names 4.
    EXPECT_EQ(triggerTestLog.size(), 3u);
    ASSERT_NE(studio::TriggerMng::getInstance()->getTriggerObj(1), nullptr);
    EXPECT_EQ(studio::TriggerMng::getInstance()->getTriggerObj(2)->getId(), 2u);

    // Destroying the manager removes every listener, the shadowed trigger's too.
    studio::TriggerMng::destroyInstance();
    fire("7");
    EXPECT_EQ(triggerTestLog.size(), 3u);
}

TEST_F(TriggerTest, ConditionThatHoldsLetsTheActionsRun)
{
    rapidjson::Document document;
    document.Parse((std::string(R"({"Triggers":[{"id":5,"events":[{"id":9}],"conditions":[)"
                                R"({"classname":"TriggerTestCondition","dataitems":[{"key":"pass","value":0}]},)"
                                R"({"classname":"TriggerTestCondition","dataitems":[{"key":"pass","value":1}]}],)"
                                R"("actions":[)") +
                    triggerTestAction("a") + "," + triggerTestAction("b") + "]}]}")
                       .c_str());
    // The first condition reads 0 and fails, the second reads 1 and holds. Both actions then run,
    // in the order of the list.
    studio::TriggerMng::getInstance()->parse(document);
    fire("9");
    EXPECT_EQ(triggerTestLog, (std::vector<std::string>{"a", "b"})) << "any one condition suffices";
}

TEST_F(TriggerTest, ActionDestroyingTheManagerEndsItsTriggerAfterItself)
{
    rapidjson::Document document;
    document.Parse((std::string(R"({"Triggers":[{"id":5,"events":[{"id":9}],"actions":[)") + triggerTestAction("a") +
                    "," + triggerTestAction("quit") + "," + triggerTestAction("b") + "]}]}")
                       .c_str());
    studio::TriggerMng::getInstance()->parse(document);
    pool.clear();
    fire("9");
    // The trigger stops after the action that destroyed the manager, so "b" is not reached.
    EXPECT_EQ(triggerTestLog, (std::vector<std::string>{"a", "quit"}));
    fire("9");
    // The listener went with the manager, so the second event finds nobody.
    EXPECT_EQ(triggerTestLog.size(), 2u);
}

} // namespace
