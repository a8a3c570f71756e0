// Scene-editor files read into node trees, JSON and container, with their components.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/core/TSLog.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSArmatureAnimation.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/studio/TSComAttribute.h"
#include "tessera/editor-support/studio/TSComAudio.h"
#include "tessera/editor-support/studio/TSComRender.h"
#include "tessera/editor-support/studio/TSSceneReader.h"
#include "tessera/editor-support/studio/TSSerializeData.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"

namespace {

// The log sink is a free function with no context argument, so it reaches the running fixture's
// lines through this pointer. It owns nothing: it points at a member of the fixture and has to be
// null again before that fixture goes. While it is null, text sent to the sink is dropped.
std::vector<std::string>* sceneReaderLogLines = nullptr;
void sceneReaderLogSink(const char* text)
{
    if (sceneReaderLogLines != nullptr) sceneReaderLogLines->push_back(text);
}

// Gives a test the fixtures folder on the search path and a record of what was logged, then undoes
// that process-wide state so that one test cannot change the result of the next.
class SceneReaderTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override
    {
        SceneFrame::SetUp();
        // Saved before the fixtures folder is added. TearDown puts this list back whole, which
        // also removes a folder that a test body added for itself.
        _savedPaths = tessera::FileUtils::getInstance()->getSearchPaths();
        tessera::FileUtils::getInstance()->addSearchPath(TESSERA_TEST_FIXTURES);
        sceneReaderLogLines = &logLines;
        tessera::setLogSink(sceneReaderLogSink);
    }
    void TearDown() override
    {
        // Both singletons outlive a test unless dropped here. A reader left over would keep the
        // callback set by setTarget, whose captured counter is a local of the finished test body.
        // The sink is still in place at this point, so messages from the destruction land in
        // logLines.
        studio::SceneReader::destroyInstance();
        studio::ArmatureDataManager::destroyInstance();
        // The sink goes first and the pointer after it, both while logLines still exists.
        tessera::setLogSink(nullptr);
        sceneReaderLogLines = nullptr;
        tessera::FileUtils::getInstance()->setSearchPaths(_savedPaths);
        SceneFrame::TearDown();
    }
    // Matches a substring of a single line, so a caller can pass just the telling part of a
    // message. Text spread over two log calls is not found.
    bool logged(const std::string& part) const
    {
        for (const std::string& line : logLines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // Fetches the instance anew at each use. A pointer kept in a local would dangle after
    // destroyInstance, which one of the tests calls in the middle of a read.
    static studio::SceneReader* reader() { return studio::SceneReader::getInstance(); }

    std::vector<std::string> logLines;
    std::vector<std::string> _savedPaths;
};

// The parameter is the path of the scene file, so one test body holds the JSON form and the
// container form to the same tree.
class SceneReaderFormatTest : public SceneReaderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SceneReaderFormatTest, BuildsTheTreeWithItsComponents)
{
    int callbacks = 0;
    reader()->setTarget([&](tessera::Ref*, void*) { ++callbacks; });
    tessera::Node* root = reader()->createNodeWithSceneFile(GetParam());
    ASSERT_NE(root, nullptr);
    // The count is higher than the number of components that end up attached. The one on "outside"
    // is dropped, and so is the audio of "hidden" in the JSON form, yet both forms must give 7.
    EXPECT_EQ(callbacks, 7) << "once per component element, also those that yield nothing";
    EXPECT_EQ(root->getTag(), 1);
    EXPECT_EQ(root->getName(), "root");
    ASSERT_EQ(root->getChildrenCount(), 4) << "the \"TSSprite\" object is skipped with its subtree";
    EXPECT_NE(root->getComponent("TSComAttribute"), nullptr);

    tessera::Node* sprite = root->getChildByName("sprite");
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 5.f);
    EXPECT_FLOAT_EQ(sprite->getPositionY(), 6.f);
    EXPECT_FLOAT_EQ(sprite->getRotation(), 30.f);
    EXPECT_EQ(sprite->getLocalZOrder(), 3);
    // The cast yields null both for a missing component and for one of another type, so the single
    // assert below covers both.
    auto* render = dynamic_cast<studio::ComRender*>(sprite->getComponent("skin"));
    ASSERT_NE(render, nullptr) << "the render component keeps its file's name";
    EXPECT_NE(dynamic_cast<tessera::Sprite*>(render->getNode()), nullptr);
    EXPECT_EQ(render->getNode()->getParent(), sprite) << "added to its owner with the component";

    tessera::Node* hidden = root->getChildByName("hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_FLOAT_EQ(hidden->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(hidden->getScaleY(), 0.5f);
    auto* stats = dynamic_cast<studio::ComAttribute*>(hidden->getComponent("stats"));
    ASSERT_NE(stats, nullptr);
    // The default of 5 differs from the stored 12, so a component that had not read its values
    // would show up as 5.
    EXPECT_EQ(stats->getInt("hp", 5), 12);
    // The two forms are expected to differ in places, and the file extension in the parameter
    // picks which set of expectations holds.
    const bool binary = std::string(GetParam()).find(".csb") != std::string::npos;
    EXPECT_EQ(hidden->getComponent("TSComAudio") != nullptr, binary)
        << "an audio component without a file stays only when read from the container";
    // The width is asserted for the JSON form alone; the container run says nothing about it.
    if (!binary) {
        EXPECT_FLOAT_EQ(hidden->getContentSize().width, 30.f);
    }

    tessera::Node* hero = root->getChildByName("hero");
    ASSERT_NE(hero, nullptr);
    // This render component is looked up as "TSArmature", while the one on "sprite" goes by
    // "skin".
    auto* heroRender = dynamic_cast<studio::ComRender*>(hero->getComponent("TSArmature"));
    ASSERT_NE(heroRender, nullptr);
    auto* armature = dynamic_cast<studio::Armature*>(heroRender->getNode());
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "hero");
    // The test starts no movement itself, so "walk" must have been started by the read.
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk");

    tessera::Node* outside = root->getChildByName("outside");
    ASSERT_NE(outside, nullptr) << "the object stays; its component does not";
    EXPECT_EQ(outside->getComponent("TSSprite"), nullptr);
    // A refused path has to appear in the log, so that a missing picture can be traced to its
    // cause.
    EXPECT_TRUE(logged("../../../etc/passwd.png"));

    // The grandchild under the first child comes before the later direct child of the same tag.
    EXPECT_EQ(reader()->getNodeByTag(7)->getName(), "grandchild");
    // The search covers the root itself and not just its descendants. A tag that no node carries
    // gives null.
    EXPECT_EQ(reader()->getNodeByTag(1), root);
    EXPECT_EQ(reader()->getNodeByTag(99), nullptr);
    EXPECT_EQ(reader()->getAttachComponentType(), studio::SceneReader::AttachComponentType::EMPTY_NODE);
}

// A game's callback that lets go of the reader, and the helpers with it, at the first component.
TEST_P(SceneReaderFormatTest, ComponentCallbackDestroyingTheReaderLetsTheReadFinish)
{
    int callbacks = 0;
    // The instance is destroyed from inside its own call, so the read has to go on to the
    // remaining six components without relying on it. The counter is raised before the comparison,
    // which makes the first callback the one that destroys.
    reader()->setTarget([&](tessera::Ref*, void*) {
        if (++callbacks == 1) studio::SceneReader::destroyInstance();
    });
    tessera::Node* root = reader()->createNodeWithSceneFile(GetParam());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(callbacks, 7);
    EXPECT_EQ(root->getChildrenCount(), 4);
    EXPECT_NE(root->getChildByName("hidden")->getComponent("stats"), nullptr);
    // The next read is a new reader's, without the callback.
    ASSERT_NE(reader()->createNodeWithSceneFile(GetParam()), nullptr);
    // Still 7, as reader() made a new instance for the second read and nobody called setTarget on
    // it.
    EXPECT_EQ(callbacks, 7);
}

// Two paths, so each TEST_P above runs twice.
INSTANTIATE_TEST_SUITE_P(Forms, SceneReaderFormatTest,
                         ::testing::Values("scene/scene.json", "scene/scene.csb"));

TEST_F(SceneReaderTest, RenderNodeModeMakesTheSpriteTheNode)
{
    // The mode is passed for a single read. After it the reader reports EMPTY_NODE again, as the
    // last expectation checks, so a mode does not leak into the next scene.
    tessera::Node* root = reader()->createNodeWithSceneFile(
        "scene/scene.json", studio::SceneReader::AttachComponentType::RENDER_NODE);
    ASSERT_NE(root, nullptr);
    // In the default mode this name belongs to a node that holds a ComRender. Here the cast
    // succeeds only if the sprite itself has taken that place in the tree.
    auto* sprite = dynamic_cast<tessera::Sprite*>(root->getChildByName("sprite"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getComponent("skin"), nullptr) << "the render component itself is dropped";
    // The object's tag, name and children must move to the sprite with it, or lookups by name and
    // tag would fail in this mode.
    EXPECT_EQ(sprite->getTag(), 10);
    EXPECT_EQ(sprite->getChildByName("grandchild")->getTag(), 7);
    EXPECT_EQ(reader()->getAttachComponentType(), studio::SceneReader::AttachComponentType::EMPTY_NODE);
}

TEST_F(SceneReaderTest, RootOutlivesItsTreeUntilTheNextRead)
{
    {
        // A pool of its own, drained at the closing brace. Without it the pending autorelease
        // could keep the tree alive, and the lookup below would prove nothing about the reader's
        // own reference.
        tessera::AutoreleasePool pool("scene root");
        ASSERT_NE(reader()->createNodeWithSceneFile("scene/scene.json"), nullptr);
    }
    // The tree's autorelease is gone; the reader still holds the root.
    ASSERT_NE(reader()->getNodeByTag(10), nullptr);
    EXPECT_EQ(reader()->getNodeByTag(10)->getName(), "sprite");

    tessera::testing::TempDir dir("scene-reader");
    // The text is longer than the eighty-eight bytes it speaks of, so the file cannot be refused
    // merely for being shorter than that.
    tessera::testing::writeAll(dir.path() + "/broken.csb", "not a container at all, but long enough to try it out "
                                                           "as one of those with a header of eighty-eight bytes");
    EXPECT_EQ(reader()->createNodeWithSceneFile(dir.path() + "/broken.csb"), nullptr);
    EXPECT_EQ(reader()->getNodeByTag(10), nullptr) << "a failed read forgets the previous scene";

    EXPECT_EQ(reader()->createNodeWithSceneFile("scene/scene.xml"), nullptr);
    EXPECT_TRUE(logged("read file [scene/scene.xml] error!\n"));
    EXPECT_STREQ(studio::SceneReader::sceneReaderVersion(), "1.0.0.0");
}

// The script test builds JSON scenes 256, 257 and 200,000 levels deep; this is the container's
// twin, built by tools/make_bin_container.py 257 levels deep.
TEST_F(SceneReaderTest, AContainerNestedPastTheLimitIsRefused)
{
    // A good scene comes first so that tag 10 exists; the null after the refused file then shows
    // that it was forgotten. At 257 levels the file is one past the 256 named in the message.
    ASSERT_NE(reader()->createNodeWithSceneFile("scene/scene.json"), nullptr);
    EXPECT_EQ(reader()->createNodeWithSceneFile("scene/deep.csb"), nullptr);
    EXPECT_TRUE(logged("scene/deep.csb nests game objects deeper than 256 levels"));
    EXPECT_EQ(reader()->getNodeByTag(10), nullptr) << "the refused file forgets the previous scene";
    EXPECT_NE(reader()->createNodeWithSceneFile("scene/scene.csb"), nullptr) << "the reader reads on";
}

TEST_F(SceneReaderTest, RenderComponentLeavesItsOwnerOnRemoval)
{
    auto* owner = tessera::Node::create();
    auto* sprite = tessera::Sprite::create("csb/skin.png");
    ASSERT_NE(sprite, nullptr);
    auto* render = studio::ComRender::create(sprite, "look");
    // Adding the component puts its node under the owner and removing it takes the node out again,
    // so the two come and go together.
    owner->addComponent(render);
    EXPECT_EQ(sprite->getParent(), owner);
    owner->removeComponent("look");
    EXPECT_EQ(sprite->getParent(), nullptr);
}

TEST_F(SceneReaderTest, RenderComponentFileRules)
{
    // Several rows change one thing in an accepted row. The same png is refused with resourceType
    // 2, with no resourceType and under the class "TSTMXTiledMap".
    const struct {
        const char* json;
        bool read;
    } cases[] = {
        {R"({"classname":"TSSprite","fileData":{"path":"csb/skin.png","resourceType":0}})", true},
        {R"({"classname":"TSSprite","fileData":{"path":"csb/skin.jpg","resourceType":0}})", false},
        {R"({"classname":"TSSprite","fileData":{"path":"csb/skin.png","resourceType":2}})", false},
        {R"({"classname":"TSSprite","fileData":{"path":"csb/skin.png"}})", false},
        {R"({"classname":"TSSprite"})", false},
        {R"({"classname":"TSTMXTiledMap","fileData":{"path":"csb/skin.png","resourceType":0}})", false},
        {R"({"classname":"GUIComponent","fileData":{"path":"ui/panel.json","resourceType":0}})", false},
        {R"({"classname":"GUIComponent","fileData":{"path":"ui/screen.json","resourceType":0}})", true},
        {R"({"classname":"GUIComponent","fileData":{"path":"ui/screen.csb","resourceType":0}})", true},
        {R"({"classname":"GUIComponent","fileData":{"path":"ui/tree-no-version.csb","resourceType":0}})", false},
        {R"({"classname":"TSArmature","fileData":{"path":"armature/hero.csb","resourceType":0}})", true},
        {R"({"classname":"TSSprite","fileData":{"path":"/etc/skin.png","resourceType":0}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        rapidjson::Document document;
        document.Parse(c.json);
        studio::SerializeData data;
        // SerializeData holds a bare pointer to the document, so the document has to live until
        // serialize returns.
        data.json = &document;
        EXPECT_EQ(studio::ComRender::create()->serialize(&data), c.read);
    }
}

TEST_F(SceneReaderTest, AttributesLookUpSetValuesThenTheFileThenTheDefault)
{
    auto* attributes = studio::ComAttribute::create();
    EXPECT_EQ(attributes->getName(), "TSComAttribute");
    EXPECT_EQ(attributes->getInt("hp", 5), 5);
    ASSERT_TRUE(attributes->parse(tessera::FileUtils::getInstance()->fullPathForFilename("scene/attrs.json")));
    EXPECT_EQ(attributes->getInt("hp", 5), 12);
    // Present but null differs from absent: "none" gives 0 and ignores the default, while
    // "missing" gives the default 5.
    EXPECT_EQ(attributes->getInt("none", 5), 0) << "a null member reads as the zero value";
    EXPECT_EQ(attributes->getInt("missing", 5), 5);
    EXPECT_FLOAT_EQ(attributes->getFloat("speed"), 1.5f);
    EXPECT_TRUE(attributes->getBool("alive"));
    EXPECT_EQ(attributes->getString("title"), "hero");
    // A set value hides the one from the file, so "hp" goes from 12 to 7. A number that was set
    // can also be read back as text.
    attributes->setInt("hp", 7);
    EXPECT_EQ(attributes->getInt("hp", 5), 7);
    attributes->setInt("level", 12);
    EXPECT_EQ(attributes->getString("level"), "12");
    // A parse that fails returns false and leaves the value set earlier in place.
    EXPECT_FALSE(attributes->parse("scene/none.json"));
    EXPECT_EQ(attributes->getInt("hp", 5), 7);
}

// Side files come with the scene (by hot update too): nested 200,000 deep they read without
// recursion, in the component's own parse and in the armature registry's.
TEST_F(SceneReaderTest, SideFilesNestedDeepReadWithoutRecursion)
{
    tessera::testing::TempDir dir("scene-side-files");
    tessera::FileUtils::getInstance()->addSearchPath(dir.path());
    // Balanced brackets make this valid JSON, 200,000 arrays one inside the other. A parser that
    // called itself for each level would need as many stack frames.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    tessera::testing::writeAll(dir.path() + "/deep-attrs.json", R"({"hp":12,"deep":)" + deep + "}");
    tessera::testing::writeAll(dir.path() + "/deep.ExportJson",
                               R"({"armature_data":[{"name":"deep","bone_data":[]}],"deep":)" + deep + "}");

    auto* attributes = studio::ComAttribute::create();
    ASSERT_TRUE(attributes->parse(tessera::FileUtils::getInstance()->fullPathForFilename("deep-attrs.json")));
    EXPECT_EQ(attributes->getInt("hp", 5), 12);

    rapidjson::Document document;
    document.Parse(R"({"classname":"TSArmature","fileData":{"path":"deep.ExportJson","resourceType":0}})");
    studio::SerializeData data;
    data.json = &document;
    // The result is left unchecked, since the armature has no bones and the point is what the
    // registry holds afterwards.
    studio::ComRender::create()->serialize(&data);
    EXPECT_NE(studio::ArmatureDataManager::getInstance()->getArmatureData("deep"), nullptr)
        << "the registry read the file through";
}

TEST_F(SceneReaderTest, AudioComponentNamesAndEmptyFiles)
{
    auto* audio = studio::ComAudio::create();
    EXPECT_EQ(audio->getName(), "TSComAudio");
    rapidjson::Document document;
    document.Parse(R"({"classname":"TSComAudio","name":"steps","fileData":{"path":"","resourceType":0}})");
    studio::SerializeData data;
    data.json = &document;
    // The empty path makes serialize return false, but the name from the JSON is taken all the
    // same.
    EXPECT_FALSE(audio->serialize(&data));
    EXPECT_EQ(audio->getName(), "steps");
    // Parsing again replaces the content of the same document, so data.json stays valid and now
    // shows the second component.
    document.Parse(R"({"classname":"TSComAudio","fileData":{"path":"a.wav","resourceType":1}})");
    EXPECT_FALSE(studio::ComAudio::create()->serialize(&data));
    audio->setFile("a.wav");
    audio->setLoop(true);
    EXPECT_STREQ(audio->getFile(), "a.wav");
    EXPECT_TRUE(audio->isLoop());
}

} // namespace
