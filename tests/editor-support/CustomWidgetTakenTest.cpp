// A widget type defined by a game whose creation function hands out a widget it keeps under a
// node of its own, and whose property function takes it from there: the readers (UI JSON and
// binary files, node JSON files) go on building it, and it ends held by the tree alone.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/ui/TSLayout.h"

namespace {

int takenGaugesAlive = 0;

class TakenGauge : public tessera::ui::Layout {
public:
    TakenGauge() { ++takenGaugesAlive; }
    ~TakenGauge() override { --takenGaugesAlive; }
};

// What the game's two functions see and do; one read at a time.
struct TakenGaugeGame {
    tessera::Node* keeper = nullptr;  // holds the spare gauge until the property function takes it
    TakenGauge* spare = nullptr;
    std::vector<std::string> calls;
    bool aliveAfterTakingIt = false;
};
TakenGaugeGame* takenGaugeGame = nullptr;

// The factory keeps the first creation function for the rest of the run: it reads the test's state.
tessera::Ref* takenGaugeCreate()
{
    takenGaugeGame->calls.push_back("create");
    return takenGaugeGame->spare;
}

class TakenGaugeProperties : public tessera::Ref {
public:
    void apply(const std::string& className, tessera::Ref* widget, const rapidjson::Value& custom)
    {
        takenGaugeGame->calls.push_back(className + " " +
                                        (custom.IsObject() && custom.HasMember("level") ? "level" : "no level"));
        takenGaugeGame->keeper->removeChild(dynamic_cast<tessera::Node*>(widget));
        takenGaugeGame->aliveAfterTakingIt = takenGaugesAlive == 1;
    }
};

// The gauge, red, under a root panel, with a child of its own; the same text serves as the
// binary file's source.
const char* const kUiDocument = R"({"version":"1.6.0.0","designWidth":64,"designHeight":48,"textures":[],
"widgetTree":{"classname":"Panel","options":{"name":"root","width":64,"height":48},"children":[
 {"classname":"TakenGauge","options":{"name":"gauge","x":8,"y":6,"width":30,"height":20,"colorType":1,
  "bgColorR":255,"bgColorG":0,"bgColorB":0,"bgColorOpacity":255,"customProperty":"{\"level\":3}"},
  "children":[{"classname":"Panel","options":{"name":"caption","width":4,"height":4}}]}]},
"animation":{"actionlist":[]}})";

const char* const kNodeDocument = R"({"tesseraVersion":"3.x","nodeTree":{"classname":"Panel",
"options":{"classname":"Panel","name":"root","width":64,"height":48},"children":[
 {"classname":"Panel","options":{"classname":"TakenGauge","name":"gauge","x":8,"y":6,"width":30,"height":20,
  "colorType":1,"bgColorR":255,"bgColorG":0,"bgColorB":0,"bgColorOpacity":255,
  "customProperty":"{\"level\":3}"},
  "children":[{"classname":"Panel","options":{"classname":"Panel","name":"caption","width":4,"height":4}}]}]}})";

int runTool(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CustomWidgetTakenTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override
    {
        SceneFrame::SetUp();
        ASSERT_FALSE(_dir.path().empty());
        takenGaugeGame = &_game;
        studio::GUIReader::getInstance()->registerCustomWidget(
            "TakenGauge", &takenGaugeCreate, &_properties, static_cast<studio::SEL_ParseEvent>(&TakenGaugeProperties::apply));
    }
    void TearDown() override
    {
        tessera::CsbLoader::destroyInstance();
        studio::GUIReader::destroyInstance();
        takenGaugeGame = nullptr;
        SceneFrame::TearDown();
    }

    tessera::testing::TempDir _dir{"ts-custom-widget-taken"};
    TakenGaugeGame _game;
    TakenGaugeProperties _properties;
};

} // namespace

TEST_F(CustomWidgetTakenTest, TheReaderGoesOnBuildingAWidgetThePropertyFunctionTookFromItsKeeper)
{
    const std::string json = _dir.path() + "/gauge.json";
    const std::string binary = _dir.path() + "/gauge.csb";
    tessera::testing::writeAll(json, kUiDocument);
    const std::string tool =
        (std::filesystem::path(TESSERA_TEST_FIXTURES) / ".." / ".." / ".." / "tools" / "make_bin_container.py")
            .lexically_normal();
    ASSERT_EQ(runTool({"/usr/bin/python3", "-B", tool, json, binary}), 0);

    struct Case {
        const char* what;
        std::function<tessera::Node*()> read;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"UI JSON file", [&] { return studio::GUIReader::getInstance()->widgetFromJsonFile(json.c_str()); },
         {"create", "TakenGauge level"}},
        {"UI binary file", [&] { return studio::GUIReader::getInstance()->widgetFromBinaryFile(binary.c_str()); },
         {"create", "TakenGauge level"}},
        // The node reader asks the factory once to learn that the class is a widget.
        {"node JSON file", [&] { return tessera::CsbLoader::getInstance()->loadNodeWithContent(kNodeDocument); },
         {"create", "create", "TakenGauge level"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The game made the gauge in an earlier frame and keeps it under a node of its own.
        _game = TakenGaugeGame();
        _game.keeper = tessera::Node::create();
        _game.keeper->retain();
        _game.spare = new TakenGauge();
        ASSERT_TRUE(_game.spare->init());
        _game.keeper->addChild(_game.spare);
        _game.spare->release();
        ASSERT_EQ(takenGaugesAlive, 1);

        tessera::Node* root = c.read();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(_game.calls, c.calls);
        EXPECT_TRUE(_game.aliveAfterTakingIt) << "freed inside the property function";
        EXPECT_EQ(_game.keeper->getChildrenCount(), 0);
        ASSERT_EQ(root->getChildByName("gauge"), _game.spare);
        EXPECT_NE(_game.spare->getChildByName("caption"), nullptr) << "its children were read under it";

        // Held by the tree alone once the frame's pool lets go; drawn where its options put it.
        root->retain();
        tessera::PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(_game.spare->getReferenceCount(), 1u);
        tessera::Scene* scene = tessera::Scene::create();
        scene->addChild(root);
        runOneFrame(scene);
        const auto inside = pixel(20, 15);
        EXPECT_TRUE(inside[0] > 200 && inside[1] < 40 && inside[2] < 40)
            << int(inside[0]) << "," << int(inside[1]) << "," << int(inside[2]);
        const auto outside = pixel(50, 40);
        EXPECT_FALSE(outside[0] > 200 && outside[1] < 40 && outside[2] < 40);
        root->removeFromParent();
        root->release();
        _game.keeper->release();
        EXPECT_EQ(takenGaugesAlive, 0);
    }
}
