/*
 * Feeds compiled timeline files and JSON text to the timeline cache and checks the actions that
 * come out. Raw bytes go in through fromBytes under a chosen cache name, while files go through
 * createAction, which picks a reader by extension and returns a clone of the cached prototype.
 * SetUp adds the fixture directories to the global search paths. TearDown destroys the cache
 * singleton and restores those paths, so no prototype or path carries over into the next test.
 */
#include <gtest/gtest.h>
#include <string>

#include "support/TempDir.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/studio/TSComExtensionData.h"
#include "tessera/editor-support/studio/timeline/TSActionTimelineCache.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSNode.h"

namespace {

namespace tl = studio::timeline;

// The stem has no extension: "timeline" reads timeline.csb from the compiled fixture directory.
// The bytes are binary, so use size() on the result and never treat it as a C string.
std::string timelineCacheCsb(const char* stem)
{
    return tessera::testing::readAll(std::string(TESSERA_TEST_CSB_DIR) + "/" + stem + ".csb");
}

class ActionTimelineCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FileUtils is a singleton that outlives the test, so the paths are saved here before they
        // are extended and put back in TearDown.
        _searchPaths = tessera::FileUtils::getInstance()->getSearchPaths();
        tessera::FileUtils::getInstance()->addSearchPath(TESSERA_TEST_FIXTURES);
        tessera::FileUtils::getInstance()->addSearchPath(TESSERA_TEST_CSB_DIR);
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the cache lets go of its
        // prototypes while _pool still exists.
        tl::ActionTimelineCache::destroyInstance();
        tessera::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        tessera::FileUtils::getInstance()->purgeCachedEntries();
    }

    // Fetched anew on each call, since a stored pointer would dangle after destroyInstance.
    tl::ActionTimelineCache* cache() { return tl::ActionTimelineCache::getInstance(); }

    // The name is the key the result is cached under, so different bytes need different names
    // unless the entry was removed first. The Data buffer is gone when this returns, and the tests
    // go on reading the action after that.
    tl::ActionTimeline* fromBytes(const std::string& bytes, const std::string& name)
    {
        tessera::Data data;
        // The length is passed explicitly, so zero bytes inside the data survive and an empty
        // string becomes a buffer of length 0.
        data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
        return cache()->loadAnimationWithDataBuffer(data, name);
    }

    // Being a member, the pool lives from before SetUp until after TearDown, so autoreleased
    // actions stay valid for the whole test body.
    tessera::AutoreleasePool _pool{"timeline cache"};
    std::vector<std::string> _searchPaths;
};

// Returns a borrowed pointer; the action keeps ownership. The index is the position in the
// action's list, not an action tag.
const tl::Timeline* timelineCacheTrack(tl::ActionTimeline* action, size_t index)
{
    return action->getTimelines().at(static_cast<ssize_t>(index));
}

TEST_F(ActionTimelineCacheTest, CsbTablesBecomeTimelinesInPropertyOrder)
{
    tl::ActionTimeline* action = fromBytes(timelineCacheCsb("timeline"), "timeline.csb");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 40);
    EXPECT_EQ(action->getTimeSpeed(), 0.5f);
    EXPECT_EQ(action->getAnimationInfo("walk").endIndex, 20); // the first of a name stays
    EXPECT_EQ(action->getAnimationInfo("swing").startIndex, 20);

    // The empty property is dropped; "Unknown" stays, empty; the rest sorted by name.
    const char* order[] = {"ActionValue", "Alpha",    "BlendFunc", "FileData", "FrameEvent",
                           "Position",    "Scale",    "Unknown",   "VisibleForFrame"};
    // Fatal on mismatch, because the loop and every cast below index into this list.
    ASSERT_EQ(action->getTimelines().size(), 9);
    // Runs parallel to the names above, so "FileData" at position 3 has 5 frames and "Unknown" at
    // position 7 has none. The names serve as failure labels.
    const size_t frameCounts[] = {1, 2, 2, 5, 1, 2, 2, 0, 1};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(static_cast<size_t>(timelineCacheTrack(action, i)->getFrames().size()), frameCounts[i]) << order[i];
    }

    // These casts are unchecked: the frame class is chosen from the track's position in the sorted
    // list. A fixture property that shifts the order means every index below must shift too.
    auto* inner = static_cast<tl::InnerActionFrame*>(timelineCacheTrack(action, 0)->getFrames().at(0));
    EXPECT_EQ(inner->getInnerActionType(), 0); // absent: loop, not a new frame's 2
    EXPECT_EQ(inner->getStartFrameIndex(), 0);

    auto* alphaZero = static_cast<tl::AlphaFrame*>(timelineCacheTrack(action, 1)->getFrames().at(0));
    auto* alpha = static_cast<tl::AlphaFrame*>(timelineCacheTrack(action, 1)->getFrames().at(1));
    EXPECT_EQ(alphaZero->getAlpha(), 0);
    // Alpha is kept in one byte: 300 is 256 + 44, so 44 remains.
    EXPECT_EQ(alpha->getAlpha(), 300 & 0xFF);
    EXPECT_EQ(alpha->getTweenType(), 0); // alpha frames read no easing

    auto* blendDefault = static_cast<tl::BlendFuncFrame*>(timelineCacheTrack(action, 2)->getFrames().at(0));
    auto* blend = static_cast<tl::BlendFuncFrame*>(timelineCacheTrack(action, 2)->getFrames().at(1));
    EXPECT_EQ(blendDefault->getBlendFunc(), tessera::BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(blend->getBlendFunc(), (tessera::BlendFunc{770, 1}));

    auto* position = static_cast<tl::PositionFrame*>(timelineCacheTrack(action, 5)->getFrames().at(1));
    EXPECT_EQ(position->getPosition(), tessera::Vec2(100, 50));
    EXPECT_EQ(position->getFrameIndex(), 20u);
    EXPECT_EQ(position->getTweenType(), 4);
    EXPECT_EQ(timelineCacheTrack(action, 5)->getFrames().at(0)->getTweenType(), 0); // no easing table

    auto* scale = static_cast<tl::ScaleFrame*>(timelineCacheTrack(action, 6)->getFrames().at(1));
    EXPECT_EQ(scale->getScaleY(), 3.f);
    EXPECT_FALSE(scale->isTween());
    EXPECT_EQ(scale->getTweenType(), -1); // an easing table without a type: the custom curve
    EXPECT_EQ(scale->getEasingParams(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));

    EXPECT_TRUE(static_cast<tl::VisibleFrame*>(timelineCacheTrack(action, 8)->getFrames().at(0))->isVisible());
    EXPECT_EQ(static_cast<tl::EventFrame*>(timelineCacheTrack(action, 4)->getFrames().at(0))->getEvent(), "step");
}

TEST_F(ActionTimelineCacheTest, TexturePathsLeavingTheResourcesAreRefused)
{
    tl::ActionTimeline* action = fromBytes(timelineCacheCsb("timeline"), "timeline.csb");
    ASSERT_NE(action, nullptr);
    const auto& frames = timelineCacheTrack(action, 3)->getFrames();
    // "../escape.png", "/etc/passwd": refused; "absent.png": no such file; the frame without a
    // resource is left out.
    struct Expected {
        unsigned int index;
        std::string name;
    };
    // The indexes jump from 0 to 2 because the frame without a resource adds no entry, so list
    // position 1 holds frame 2. A refused or missing file keeps its frame with an empty name.
    // "hand" is expected back unchanged, whereas "csb/skin.png" is expected as a full path.
    const Expected expected[] = {
        {0, ""},
        {2, ""},
        {3, tessera::FileUtils::getInstance()->fullPathForFilename("csb/skin.png")},
        {4, "hand"},
        {5, ""},
    };
    ASSERT_EQ(frames.size(), 5);
    for (size_t i = 0; i < 5; ++i) {
        auto* frame = static_cast<tl::TextureFrame*>(frames.at(static_cast<ssize_t>(i)));
        EXPECT_EQ(frame->getFrameIndex(), expected[i].index);
        EXPECT_EQ(frame->getTextureName(), expected[i].name) << i;
    }
    // Guards the expectation itself: had the lookup of skin.png come back empty, the loop would
    // also accept a frame whose texture was refused.
    EXPECT_NE(expected[2].name, "");
}

TEST_F(ActionTimelineCacheTest, CreateHandsOutIndependentClonesOfOnePrototype)
{
    tl::ActionTimeline* first = cache()->createAction("timeline.csb");
    tl::ActionTimeline* second = cache()->createAction("timeline.csb");
    tl::ActionTimeline* prototype = cache()->loadAnimationActionWithFlatBuffersFile("timeline.csb");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first, prototype);
    // The clone is deep: its timelines are separate objects too, so binding one to a node leaves
    // the prototype unbound.
    EXPECT_NE(first->getTimelines().at(0), prototype->getTimelines().at(0));

    auto* node = tessera::Node::create();
    auto* extension = studio::ComExtensionData::create();
    // Timelines find their node through this tag, so it has to match one used in the fixture and
    // be set before startWithTarget.
    extension->setActionTag(1);
    node->addComponent(extension);
    first->startWithTarget(node);
    // The jump poses the node by itself; no step runs before the scale is read.
    first->gotoFrameAndPlay(10, 40, false);
    EXPECT_EQ(node->getScaleY(), 3.f);
    EXPECT_EQ(second->getCurrentFrame(), 0);
}

TEST_F(ActionTimelineCacheTest, AbsentSpeedReadsZeroInCsbAndOneInJson)
{
    tl::ActionTimeline* csb = fromBytes(timelineCacheCsb("nospeed"), "nospeed.csb");
    ASSERT_NE(csb, nullptr);
    EXPECT_EQ(csb->getTimeSpeed(), 0.f);
    tl::ActionTimeline* json = cache()->loadAnimationActionWithContent(
        "walk.json", R"({"action": {"duration": 12, "timelines": [{"frameType": "PositionFrame"}, {}]}})");
    // Both entries in "timelines" are dropped, the one naming a frame type as well as the empty
    // object.
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getTimeSpeed(), 1.f);
    EXPECT_EQ(json->getDuration(), 12);
    EXPECT_TRUE(json->getTimelines().empty()); // no JSON frame format exists
    // Cached by name: new content is ignored.
    EXPECT_EQ(cache()->loadAnimationActionWithContent("walk.json", R"({"action": {"duration": 99}})"), json);
    // Text that does not parse still gives an action, with duration 0, whereas a damaged binary
    // buffer gives null.
    tl::ActionTimeline* empty = cache()->loadAnimationActionWithContent("none.json", "not json");
    EXPECT_EQ(empty->getDuration(), 0);
}

// Each file carries its own duration, so the value read back shows which file was used.
TEST_F(ActionTimelineCacheTest, ExtensionsChooseTheReader)
{
    tessera::testing::TempDir dir("timeline-cache");
    tessera::testing::writeAll(dir.path() + "/anim.json", R"({"action": {"duration": 3}})");
    tessera::testing::writeAll(dir.path() + "/anim.ExportJson", R"({"action": {"duration": 4}})");
    tessera::testing::writeAll(dir.path() + "/anim.JSON", R"({"action": {"duration": 5}})");
    tessera::FileUtils::getInstance()->addSearchPath(dir.path());
    ASSERT_NE(cache()->createAction("anim.json"), nullptr);
    EXPECT_EQ(cache()->createAction("anim.json")->getDuration(), 3);
    EXPECT_EQ(cache()->createAction("anim.ExportJson")->getDuration(), 4);
    // The file exists, but the extension is matched by case, so no reader is chosen.
    EXPECT_EQ(cache()->createAction("anim.JSON"), nullptr);
    EXPECT_EQ(cache()->createAction("anim"), nullptr);
    EXPECT_EQ(cache()->createAction("missing.csb"), nullptr);
}

TEST_F(ActionTimelineCacheTest, DamagedBuffersGiveNoAction)
{
    const std::string good = timelineCacheCsb("timeline");
    // Three bytes are fewer than the four of a FlatBuffers root offset, so that case is too short
    // for even the first read.
    const std::string cases[] = {
        good.substr(0, good.size() / 2),
        good.substr(0, 3),
        std::string(good.size(), '\xff'),
        timelineCacheCsb("noaction"), // verifies, but holds no action table
    };
    int n = 0;
    for (const std::string& bytes : cases) {
        // A fresh name per case makes sure each buffer is really read and not answered from the
        // cache.
        EXPECT_EQ(fromBytes(bytes, "bad" + std::to_string(n) + ".csb"), nullptr) << n;
        ++n;
    }
    std::string offset = good;
    offset[0] = '\x7f'; // the root offset far past the end
    EXPECT_EQ(fromBytes(offset, "offset.csb"), nullptr);
    EXPECT_EQ(cache()->createActionWithFlatBuffersForSimulator("layout.csd"), nullptr);
}

TEST_F(ActionTimelineCacheTest, RemoveAndPurgeDropPrototypes)
{
    tl::ActionTimeline* prototype = fromBytes(timelineCacheCsb("nospeed"), "a.csb");
    // Keeps the old prototype alive after its removal. Otherwise a new action could be allocated
    // at the freed address, and the pointer comparison below would mean nothing.
    prototype->retain();
    // Compared relatively, because the autorelease pool may hold a reference besides the cache and
    // this test.
    const unsigned int held = prototype->getReferenceCount();
    cache()->removeAction("a.csb");
    EXPECT_EQ(prototype->getReferenceCount(), held - 1);
    EXPECT_NE(fromBytes(timelineCacheCsb("nospeed"), "a.csb"), prototype);
    prototype->release();
    cache()->purge();
    // Empty bytes can only give null if the name is no longer cached; a surviving entry would be
    // returned without looking at the data.
    EXPECT_EQ(fromBytes("", "a.csb"), nullptr);
}

} // namespace
