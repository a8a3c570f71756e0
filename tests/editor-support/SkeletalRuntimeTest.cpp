/*
 * Tests the skeleton runtime through its plain functions, with no scene node around it. Atlas text
 * and skeleton JSON are read into shared data, from which a skeleton and an animation state are
 * made; the state is then advanced and applied to the skeleton. Malformed input must give null and
 * a message that names the cause. Objects are freed by explicit dispose calls, users before the
 * data they were made from, and a block counter checks that nothing stays behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SkeletonTestSupport.h"
#include "tessera/editor-support/spine/runtime/TSSkeletal.h"

namespace {

namespace sk = tessera::skeletal;

// Holds one atlas for the whole test, because skeleton JSON is read against an atlas that supplies
// its regions. The atlas is disposed before the base class tears down, in the reverse order of
// SetUp.
class SkeletalRuntimeTest : public skeleton_test::SkeletonFrame {
protected:
    void SetUp() override {
        SkeletonFrame::SetUp();
        std::string error;
        _atlas = sk::createAtlasFromFile(skeleton_test::atlas().c_str(), nullptr, &error);
        ASSERT_NE(_atlas, nullptr) << error;
    }
    void TearDown() override {
        sk::disposeAtlas(_atlas);
        SkeletonFrame::TearDown();
    }

    // Reads `text` as skeleton data; the reader's error in `error`.
    sk::SkeletonData* read(const std::string& text, std::string* error = nullptr, float scale = 1) {
        sk::SkeletonJson* json = sk::createSkeletonJson(_atlas);
        // Set before the read, since lengths are multiplied while the data is built: with a scale
        // of 2, an x of 2 is stored as 4.
        json->scale = scale;
        sk::SkeletonData* data = sk::readSkeletonData(json, text.data(), text.size());
        // Copied out first, because the text belongs to the reader that is disposed on the next
        // line. The returned data does not need the reader any more and is the caller's to
        // dispose.
        if (error != nullptr) *error = json->error.c_str();
        sk::disposeSkeletonJson(json);
        return data;
    }

    sk::Atlas* _atlas = nullptr;
};

TEST_F(SkeletalRuntimeTest, AtlasRegionsTakeTheirPagesPixelSizes) {
    ASSERT_EQ(_atlas->pages.size(), 2u);
    EXPECT_EQ(_atlas->pages[0]->width, 16);
    EXPECT_EQ(_atlas->pages[1]->height, 8);
    const sk::AtlasRegion* white = sk::findAtlasRegion(_atlas, "white");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->page, _atlas->pages[0]);
    // Texture coordinates are fractions of the page. On this page, 16 pixels wide, u from 0.5 to 1
    // means pixels 8 to 16.
    EXPECT_FLOAT_EQ(white->u, 0.5f);
    EXPECT_FLOAT_EQ(white->v, 0.5f);
    EXPECT_FLOAT_EQ(white->u2, 1);
    EXPECT_FLOAT_EQ(white->v2, 1);
    EXPECT_EQ(sk::findAtlasRegion(_atlas, "yellow")->page, _atlas->pages[1]);
    EXPECT_EQ(sk::findAtlasRegion(_atlas, "purple"), nullptr);
}

TEST_F(SkeletalRuntimeTest, MalformedAtlasesFail) {
    const std::string dir = std::string(TESSERA_TEST_FIXTURES) + "/skeleton/";
    struct Case {
        const char* text;
        const char* message;
    };
    // Messages are matched as substrings, and the line number in them counts from 1. The region
    // that starts at x 10 with a width of 8 ends at 18, outside its page, and the row above it
    // fails on a negative x.
    const Case cases[] = {
        {"region red 0 0 8 8\n", "region before any page"},
        {"page skeleton-a.png\nregion red 0 0 8\n", "line 2: expected: region NAME X Y WIDTH HEIGHT"},
        {"page skeleton-a.png\nregion red -1 0 8 8\n", "expected: region"},
        {"page skeleton-a.png\nregion red 10 0 8 8\n", "region outside its page"},
        {"page skeleton-a.png\nfilter linear\n", "unknown line 'filter'"},
        {"page missing.png\n", "cannot load page image"},
        {"page\n", "page without an image name"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Image names in the text are relative to the folder passed here, so the pages can be
        // found although the atlas itself comes from memory.
        sk::Atlas* atlas = sk::createAtlas(c.text, std::strlen(c.text), dir.c_str(), nullptr, &error);
        EXPECT_EQ(atlas, nullptr) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
        // Null on the expected path, which disposeAtlas accepts. Should a row be read after all,
        // its atlas is still freed.
        sk::disposeAtlas(atlas);
    }
    // Comments, blank lines and CRLF line ends are fine.
    const char* ok = "# pages\r\n\r\npage skeleton-b.png\r\nregion y 0 0 8 8\r\n";
    // A carriage return left on the page line would become part of the image name, and the page
    // could not be loaded.
    sk::Atlas* atlas = sk::createAtlas(ok, std::strlen(ok), dir.c_str(), nullptr);
    ASSERT_NE(atlas, nullptr);
    EXPECT_NE(sk::findAtlasRegion(atlas, "y"), nullptr);
    sk::disposeAtlas(atlas);
}

TEST_F(SkeletalRuntimeTest, EveryIndexAndNameAFileGivesIsChecked) {
    // Two bones, so valid bone indices are 0 and 1. The rows below add one wrong thing to these
    // shared parts.
    const std::string bones = R"("bones": [{"name": "root"}, {"name": "arm", "parent": "root"}])";
    const std::string slot = R"("slots": [{"name": "s", "bone": "arm"}])";
    // Wraps the fields of one attachment in an otherwise good skeleton. The text already ends in a
    // comma before them, so a row passes its fields without a leading one.
    auto mesh = [&](const std::string& fields) {
        return "{" + bones + "," + slot + R"(, "skins": {"default": {"s": {"m": {"region": "red", )" + fields + "}}}}}";
    };
    struct Case {
        std::string text;
        const char* message;
    };
    // A bone that names itself as parent is not found, as it is not yet known when its parent is
    // looked up. Three vertices allow triangle indices 0 to 2, so 3 fails. A type 3 list holds a
    // count, then a bone index and three numbers for each weight: [1, 2, 0, 0, 1] asks for bone 2
    // of two, [1, 0, 0, 0] stops one number short, and a trailing 9 leaves more than the single uv
    // pair accounts for.
    const Case cases[] = {
        {"[1, 2]", "not a JSON object"},
        {"{\"bones\": [", "Invalid skeleton JSON"},
        {R"({"bones": [{"name": "a", "parent": "b"}]})", "Parent bone not found: b"},
        {R"({"bones": [{"name": "a", "parent": "a"}]})", "Parent bone not found: a"},
        {R"({"bones": [{"name": "a"}, {"name": "a"}]})", "duplicate bone: a"},
        {R"({"bones": [{"name": "a", "x": "3"}]})", "'x' is not a number"},
        {"{" + bones + R"(, "slots": [{"name": "s", "bone": "leg"}]})", "Slot bone not found: leg"},
        {"{" + bones + R"(, "slots": [{"name": "s", "bone": "arm", "blendMode": 4}]})", "'blendMode' out of range"},
        {"{" + bones + "," + slot + R"(, "skins": {"default": {"t": {}}}})", "Skin slot not found: t"},
        {mesh(R"("type": 7)"), "'type' out of range"},
        {"{" + bones + "," + slot + R"(, "skins": {"default": {"s": {"m": {"region": "purple"}}}}})",
         "Region not found in atlas: purple"},
        {mesh(R"("type": 2, "vertices": [0, 0, 1, 0, 1, 1], "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 3])"),
         "a triangle index out of range: 3"},
        {mesh(R"("type": 2, "vertices": [0, 0, 1, 0, 1, 1], "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1])"),
         "not a list of index triples"},
        {mesh(R"("type": 2, "vertices": [0, 0, 1, 0], "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2])"),
         "differ in length"},
        {mesh(R"("type": 3, "vertices": [1, 2, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1], "uvs": [0, 0, 1, 0, 1, 1],)"
              R"( "triangles": [0, 1, 2])"),
         "a weight's bone index out of range: 2"},
        {mesh(R"("type": 3, "vertices": [3, 0, 0, 0, 1], "uvs": [0, 0], "triangles": [])"),
         "a weight count out of range: 3"},
        {mesh(R"("type": 3, "vertices": [1, 0, 0, 0], "uvs": [0, 0], "triangles": [])"), "ends early"},
        {mesh(R"("type": 3, "vertices": [1, 0, 0, 0, 1, 9], "uvs": [0, 0], "triangles": [])"), "differ in length"},
        {"{" + bones + R"(, "animations": {"a": {"rotate": {"leg": [[0, 1]]}}}})", "Timeline bone not found: leg"},
        {"{" + bones + R"(, "animations": {"a": {"rotate": {"arm": [[1, 1], [0, 2]]}}}})", "out of time order"},
        {"{" + bones + R"(, "animations": {"a": {"events": [{"time": 1, "name": "bang"}]}}})", "Event not found: bang"},
    };
    for (const Case& c : cases) {
        std::string error;
        sk::SkeletonData* data = read(c.text, &error);
        EXPECT_EQ(data, nullptr) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
        sk::disposeSkeletonData(data);
    }
}

TEST_F(SkeletalRuntimeTest, DefaultsScaleAndDurations) {
    const std::string text = R"({
      "bones": [{"name": "root", "x": 2, "length": 3}],
      "slots": [{"name": "s", "bone": "root", "attachment": "red"}],
      "skins": {"default": {"s": {"red": {}}}},
      "events": {"e": {}},
      "animations": {"keys": {"rotate": {"root": [[0.5, 10], [2, 20]]}}, "ev": {"events": [{"time": 3, "name": "e"}]}}
    })";
    // With a scale of 2 the position 2 becomes 4 and the length 3 becomes 6. The bone's scaleX is
    // a ratio and keeps its default of 1.
    sk::SkeletonData* data = read(text, nullptr, 2);
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->bones[0]->x, 4);
    EXPECT_FLOAT_EQ(data->bones[0]->length, 6);
    EXPECT_FLOAT_EQ(data->bones[0]->scaleX, 1);
    EXPECT_FLOAT_EQ(data->slots[0]->a, 1);
    // The duration is the time of the last key, 2 and not 0.5. An event key counts as well, so
    // "ev" lasts 3 although it moves no bone.
    EXPECT_FLOAT_EQ(sk::findAnimation(data, "keys")->duration, 2);
    EXPECT_FLOAT_EQ(sk::findAnimation(data, "ev")->duration, 3);
    // The region's own size (8 pixels), scaled: corners at -8 and +8.
    const sk::Attachment* red = data->defaultSkin->find(0, "red");
    ASSERT_NE(red, nullptr);
    EXPECT_FLOAT_EQ(red->offset[0], -8);
    EXPECT_FLOAT_EQ(red->offset[4], 8);

    sk::Skeleton* skeleton = sk::createSkeleton(data);
    // The slot names "red" in the data, so a new skeleton shows it before any animation is
    // applied.
    ASSERT_NE(skeleton->slots[0]->attachment, nullptr);
    // Rotations hold before the first key and after the last, and add to the setup pose.
    sk::AnimationStateData* mixes = sk::createAnimationStateData(data);
    sk::AnimationState* state = sk::createAnimationState(mixes);
    sk::setTrackAnimation(state, 0, sk::findAnimation(data, "keys"), false);
    // Pairs of time and expected rotation. The keys are 10 degrees at 0.5 s and 20 at 2 s, so 1.25
    // s lies halfway between them and gives 15.
    const float steps[][2] = {{0.25f, 10}, {1.25f, 15}, {5, 20}};
    for (const auto& step : steps) {
        // The update takes a step, not a time, so the entry's present time is subtracted: from
        // 0.25 to 1.25 the step is 1.
        sk::updateAnimationState(state, step[0] - sk::getCurrentTrackEntry(state, 0)->time);
        sk::applyAnimationState(state, skeleton);
        EXPECT_FLOAT_EQ(skeleton->bones[0]->rotation, step[1]) << step[0];
    }
    // A negative track and one of 1,048,576 are both refused with null, so a wild index neither
    // reads outside the track list nor makes it grow that far.
    EXPECT_EQ(sk::setTrackAnimation(state, -1, sk::findAnimation(data, "keys"), false), nullptr);
    EXPECT_EQ(sk::setTrackAnimation(state, 1 << 20, sk::findAnimation(data, "keys"), false), nullptr);
    sk::disposeAnimationState(state);
    sk::disposeAnimationStateData(mixes);
    sk::disposeSkeleton(skeleton);
    sk::disposeSkeletonData(data);
}

TEST_F(SkeletalRuntimeTest, DisposingEverythingLeavesNoLiveBlock) {
    // Counting starts after SetUp, so the fixture's own atlas, still alive at the end, is not in
    // the count. That is why this test loads a second atlas.
    sk::setRuntimeBlockCounting(true);
    std::string error;
    sk::Atlas* atlas = sk::createAtlasFromFile(skeleton_test::atlas().c_str(), nullptr, &error);
    ASSERT_NE(atlas, nullptr);
    sk::SkeletonJson* json = sk::createSkeletonJson(atlas);
    sk::SkeletonData* data = sk::readSkeletonDataFile(json, skeleton_test::fixture("twopages.json").c_str());
    sk::disposeSkeletonJson(json);
    ASSERT_NE(data, nullptr);
    sk::Skeleton* skeleton = sk::createSkeleton(data);
    sk::AnimationStateData* mixes = sk::createAnimationStateData(data);
    sk::AnimationState* state = sk::createAnimationState(mixes);
    sk::setTrackAnimation(state, 0, sk::findAnimation(data, "wave"), true);
    // Leaves one entry playing and one waiting behind it, so that disposing the state has both
    // kinds to free.
    sk::addTrackAnimation(state, 0, sk::findAnimation(data, "back"), false, 0);
    sk::updateAnimationState(state, 0.6f);
    sk::applyAnimationState(state, skeleton);
    // Shows that the counter does count; without this the zero at the end would also pass if
    // nothing had been recorded.
    EXPECT_GT(sk::runtimeLiveBlocks(), 0);
    sk::disposeAnimationState(state);
    sk::disposeAnimationStateData(mixes);
    sk::disposeSkeleton(skeleton);
    sk::disposeSkeletonData(data);
    sk::disposeAtlas(atlas);
    EXPECT_EQ(sk::runtimeLiveBlocks(), 0);
    sk::setRuntimeBlockCounting(false);
}

// A global, since the listener below is a plain function and cannot capture a counter. The test
// sets it to 0 before use.
int g_heardBeforeDisposal = 0;

void disposeAtFirstNotice(sk::AnimationState* state, int, int, const sk::Event*, int) {
    ++g_heardBeforeDisposal;
    sk::disposeAnimationState(state);
}

// The owner of a state may go from inside its listener (a node removed in its own handler).
TEST_F(SkeletalRuntimeTest, StateDisposedByItsListenerIsFreedWhenTheListenerReturns) {
    sk::setRuntimeBlockCounting(true);
    sk::SkeletonData* data = read(
        R"({"bones": [{"name": "root"}], "animations": {"a": {"events": []}, "b": {"events": []}}})");
    ASSERT_NE(data, nullptr);
    sk::AnimationStateData* mixes = sk::createAnimationStateData(data);
    sk::AnimationState* state = sk::createAnimationState(mixes);
    // Set before the listener is attached, so the start of "a" is not heard and the first notice
    // is its end.
    ASSERT_NE(sk::setTrackAnimation(state, 0, sk::findAnimation(data, "a"), true), nullptr);
    g_heardBeforeDisposal = 0;
    state->listener = disposeAtFirstNotice;
    // The end of a and the start of b are queued; the state goes at the first, the second is dropped.
    EXPECT_EQ(sk::setTrackAnimation(state, 0, sk::findAnimation(data, "b"), true), nullptr);
    EXPECT_EQ(g_heardBeforeDisposal, 1);
    sk::disposeAnimationStateData(mixes);
    sk::disposeSkeletonData(data);
    // Zero means that the state and its entries were freed once the listener had returned,
    // although the disposal was asked for in the middle of a notice.
    EXPECT_EQ(sk::runtimeLiveBlocks(), 0);
    sk::setRuntimeBlockCounting(false);
}

} // namespace
