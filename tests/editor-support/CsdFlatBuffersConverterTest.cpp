// Editor XML layouts (csd) converted into csb buffers in memory: the document walk, the node
// tree, the animation tables, and the loaders' simulator paths that build nodes and timelines
// from the converted buffer, compared with csb twins of the same layouts.
#include <functional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "TSCsbSchema_generated.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSComAudio.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/TSWidgetCallBackHandlerProtocol.h"
#include "tessera/editor-support/studio/reader/TSCsbVerify.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/editor-support/studio/timeline/TSActionTimelineCache.h"
#include "tessera/editor-support/studio/timeline/TSFrame.h"
#include "tessera/editor-support/studio/timeline/TSTimeline.h"
#include "tessera/particles2d/TSParticleSystem.h"
#include "tessera/events/TSTouch.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/ui/TSButton.h"
#include "tessera/ui/TSCheckBox.h"
#include "tessera/ui/TSImageView.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSListView.h"
#include "tessera/ui/TSPageView.h"
#include "tessera/ui/TSScrollView.h"
#include "tessera/ui/TSSlider.h"
#include "tessera/ui/TSText.h"
#include "tessera/ui/TSTextField.h"

namespace {

namespace csb = studio::csb;
namespace tl = studio::timeline;
using studio::CsdFlatBuffersConverter;

// The converter is one shared instance, so its simulatorMode, its held builders and the last
// version it read pass from one test to the next unless something resets them.
CsdFlatBuffersConverter* csdTestConverter() { return CsdFlatBuffersConverter::getInstance(); }

// Every converted buffer must pass the loader's verifier, which runs flatbuffers::Verifier over
// each node's options as the table of its own type (the schema's generic check cannot: it sees
// every options table as the common one).
const csb::CsbDocument* csdTestVerified(flatbuffers::FlatBufferBuilder* builder)
{
    // A failed conversion comes through as a null document, so the caller's ASSERT_NE ends the
    // test there instead of reading through a null pointer.
    if (builder == nullptr) return nullptr;
    // A non-fatal EXPECT, because the fatal ASSERT macros contain a bare return and do not compile
    // in a function that returns a value.
    EXPECT_TRUE(studio::verifyCsbBuffer(builder->GetBufferPointer(), builder->GetSize()));
    // The document is a view into the builder's own bytes, not a copy. Everything read from it,
    // strings included, must be used before deleteFlatBufferBuilder releases that builder.
    return csb::GetCsbDocument(builder->GetBufferPointer());
}

// Copies the strings out, so the result can be compared as a whole, with its order and duplicates.
// A null list gives an empty vector, which means a caller that must tell a missing list from an
// empty one has to check the pointer itself.
std::vector<std::string> csdTestStrings(const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>* list)
{
    std::vector<std::string> out;
    if (list != nullptr)
        for (const flatbuffers::String* s : *list) out.push_back(s->str());
    return out;
}

// Tells whether a field was really written to the table. A generated accessor cannot show this,
// since it returns the schema default for a field that is not there: a tween that reads true may
// be stored or just absent. The cast is needed because generated tables inherit privately from
// flatbuffers::Table.
bool csdTestStores(const void* table, flatbuffers::voffset_t field)
{
    return reinterpret_cast<const flatbuffers::Table*>(table)->CheckField(field);
}

// A layout root that hands out one click callback, reached through its custom class name.
class CsdTestHandler : public tessera::Node, public studio::WidgetCallBackHandlerProtocol {
public:
    static CsdTestHandler* create() { return tessera::autoreleased(new CsdTestHandler()); }
    tessera::ui::Widget::ccWidgetTouchCallback locateTouchCallback(const std::string&) override { return nullptr; }
    tessera::ui::Widget::ccWidgetClickCallback locateClickCallback(const std::string& name) override
    {
        // Just one name resolves. Any other name, such as "elsewhere" on the second button of the
        // handler test, gets a null callback, which the loader has to cope with while it builds
        // the layout.
        if (name != "onGo") return nullptr;
        // The lambda holds a raw pointer to this node, so the handler has to outlive the widget
        // that stores the callback. In the test the button is a child of the handler.
        return [this](tessera::Ref*) { ++clicks; };
    }
    tessera::ui::Widget::ccWidgetEventCallback locateEventCallback(const std::string&) override { return nullptr; }
    // Counts the clicks delivered, so a test can tell one call from none or from a double call.
    int clicks = 0;
};

// Reader that the object factory supplies for the custom class, so a layout can have a
// CsdTestHandler built in place of a plain node.
class CsdTestHandlerReader : public studio::NodeReader {
public:
    // Hands out the same function-local static on each call. It is created on first use and lives
    // until the program ends, so callers receive a shared reader and not a new object they would
    // have to release.
    static tessera::Ref* createInstance()
    {
        static CsdTestHandlerReader reader;
        return &reader;
    }
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override
    {
        // The node is created first and then filled by the inherited property code, so it takes
        // its name and other common properties from the same options table as a plain node.
        auto* node = CsdTestHandler::create();
        setPropsWithFlatBuffers(node, options);
        return node;
    }
};

// Registers the reader during static initialisation, before any test runs. The registered name is
// the layout's CustomClassName with "Reader" added: "CsdTestHandler" leads to
// "CsdTestHandlerReader". Renaming one without the other would leave the handler root unbuilt.
const tessera::ObjectFactory::TypeEntry csdTestHandlerEntry("CsdTestHandlerReader", &CsdTestHandlerReader::createInstance);

// Fixture that puts the two test data directories on the search path and, after each test, resets
// the singletons the tests change.
class CsdFlatBuffersConverterTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override
    {
        SceneFrame::SetUp();
        // Saved before the two directories are added, so TearDown can put back exactly the list
        // that was there.
        _searchPaths = tessera::FileUtils::getInstance()->getSearchPaths();
        tessera::FileUtils::getInstance()->addSearchPath(TESSERA_TEST_FIXTURES);
        tessera::FileUtils::getInstance()->addSearchPath(TESSERA_TEST_CSB_DIR);
    }
    void TearDown() override
    {
        // Each successful conversion holds a builder until it is deleted. A count above zero here
        // means a test, or a loader path it ran, left one behind, and the shared converter would
        // take it into the next test.
        EXPECT_EQ(csdTestConverter()->getHeldBuilderCount(), 0u);
        // The simulator loaders switch this flag on and leave it on, so it is cleared here to give
        // the next test a known start.
        csdTestConverter()->simulatorMode = false;
        tessera::CsbLoader::destroyInstance();
        // The paths are restored before the cache is purged, so lookups that were resolved through
        // the fixture directories do not outlast those directories.
        tessera::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        tessera::FileUtils::getInstance()->purgeCachedEntries();
        SceneFrame::TearDown();
    }

    // Converts a layout held in memory. A non-null result leaves one builder held, which the test
    // must delete after its last read of the document; a null result leaves none.
    flatbuffers::FlatBufferBuilder* convertText(const std::string& text)
    {
        return csdTestConverter()->createFlatBuffersWithCsdText(text.data(), text.size(), "inline.csd");
    }

    // The search path list as it was before SetUp added to it.
    std::vector<std::string> _searchPaths;
};

// ---- the document

TEST_F(CsdFlatBuffersConverterTest, FramesFileConvertsIntoEveryTable)
{
    // The same file is converted in both modes, because the mode changes two results checked
    // below: the list of sheets and the resource type of a marked texture frame.
    for (const bool simulator : {true, false}) {
        SCOPED_TRACE(simulator ? "simulator" : "not simulator");
        csdTestConverter()->simulatorMode = simulator;
        const csb::CsbDocument* doc =
            csdTestVerified(csdTestConverter()->createFlatBuffersWithCsdFileForSimulator("csd/frames.csd"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->version()->str(), "3.10.0.0");
        // Sheets in the order met, duplicates kept: the animation comes first in this file, a
        // texture frame's type carries over to its next child, and a marked sub-image is a plain
        // file in simulator mode only.
        std::vector<std::string> sheets = {"anim-sheet.plist", "first.plist", "first.plist"};
        // The position matters as much as the name, since the whole vector is compared in order.
        // With the simulator off the list has five entries and marked.plist stands fourth, just
        // before parts.plist; with it on there are four.
        if (!simulator) sheets.push_back("marked.plist");
        sheets.push_back("parts.plist");
        EXPECT_EQ(csdTestStrings(doc->textures()), sheets);
        ASSERT_NE(doc->texturePngs(), nullptr);
        // The vector is stored but empty, so a reader may loop over it without a null check.
        EXPECT_EQ(doc->texturePngs()->size(), 0u);

        // The root's game-layer type reads as a plain node; only the first "Children" counts.
        const csb::NodeTree* root = doc->nodeTree();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->classname()->str(), "Node");
        // A node without a custom class stores an empty string, not a missing field, so the test
        // checks the pointer first and the text after it.
        ASSERT_NE(root->customClassName(), nullptr);
        EXPECT_EQ(root->customClassName()->str(), "");
        ASSERT_NE(root->options(), nullptr);
        // The schema types the options data as one common table. A plain node's table is itself a
        // WidgetOptions, so the name is read directly; other classes need a cast to their own
        // table type first.
        EXPECT_EQ(reinterpret_cast<const csb::WidgetOptions*>(root->options()->data())->name()->str(), "root");
        ASSERT_EQ(root->children()->size(), 4u);
        const csb::NodeTree* panel = root->children()->Get(0);
        EXPECT_EQ(panel->classname()->str(), "Panel"); // unmapped, though the layout reader wrote it
        EXPECT_EQ(root->children()->Get(1)->classname()->str(), "Node"); // no ctype
        const csb::NodeTree* plain = root->children()->Get(1);
        EXPECT_EQ(plain->customClassName()->str(), "MyNode");
        EXPECT_NE(plain->options(), nullptr); // the class, not the custom name, picks the reader
        EXPECT_EQ(root->children()->Get(2)->classname()->str(), "Sprite");
        const csb::NodeTree* mystery = root->children()->Get(3);
        EXPECT_EQ(mystery->classname()->str(), "UnheardOf");
        EXPECT_EQ(mystery->options(), nullptr);
        ASSERT_EQ(mystery->children()->size(), 1u); // still converted below a class without a reader

        const csb::TimelineAction* action = doc->action();
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->duration(), 40);
        EXPECT_FLOAT_EQ(action->speed(), 0.5f);
        EXPECT_EQ(action->currentAnimationName()->str(), "walk");
        // The tests reach timelines by their place in the file, 0 to 12, so inserting a track in
        // the fixture shifts the indices used here and in KeyFrameFieldsFollowTheirDefaults.
        ASSERT_EQ(action->timelines()->size(), 13u);
        const auto* anchor = action->timelines()->Get(3);
        EXPECT_EQ(anchor->property()->str(), "AnchorPoint");
        // Anchor points have no frame member of their own. They travel in scaleFrame, where the
        // scale's x and y hold the anchor: 0.5 and 1.0 here.
        ASSERT_NE(anchor->frames()->Get(0)->scaleFrame(), nullptr);
        EXPECT_FLOAT_EQ(anchor->frames()->Get(0)->scaleFrame()->scale()->x(), 0.5f);
        EXPECT_FLOAT_EQ(anchor->frames()->Get(0)->scaleFrame()->scale()->y(), 1.0f);
        // An unknown property keeps its timeline with no frame at all.
        const auto* wobble = action->timelines()->Get(12);
        EXPECT_EQ(wobble->property()->str(), "Wobble");
        ASSERT_NE(wobble->frames(), nullptr);
        EXPECT_EQ(wobble->frames()->size(), 0u);

        const auto* texture = action->timelines()->Get(11)->frames()->Get(2)->textureFrame();
        ASSERT_NE(texture, nullptr);
        // This is the marked frame. In simulator mode it reads as a plain file, type 0, and its
        // sheet is missing from the list above; otherwise it is type 1 and the sheet is listed.
        // The two checks have to change together.
        EXPECT_EQ(texture->textureFile()->resourceType(), simulator ? 0 : 1);

        ASSERT_EQ(doc->animationList()->size(), 3u);
        EXPECT_EQ(doc->animationList()->Get(1)->name()->str(), "run");
        EXPECT_EQ(doc->animationList()->Get(1)->startIndex(), 21);
        // The third entry has an empty name, and it is stored as an empty string instead of being
        // left out.
        ASSERT_NE(doc->animationList()->Get(2)->name(), nullptr);
        EXPECT_EQ(doc->animationList()->Get(2)->name()->str(), "");
        // Comes last in the pass because doc and everything taken from it point into this builder.
        // Skipping it would also leave two builders held by the end of the loop.
        csdTestConverter()->deleteFlatBufferBuilder();
    }
}

// Checks which values are written to a key frame and which are left to the schema default, and how
// each property picks the member its frames are stored in.
TEST_F(CsdFlatBuffersConverterTest, KeyFrameFieldsFollowTheirDefaults)
{
    const csb::CsbDocument* doc =
        csdTestVerified(csdTestConverter()->createFlatBuffersWithCsdFileForSimulator("csd/frames.csd"));
    ASSERT_NE(doc, nullptr);
    const auto* timelines = doc->action()->timelines();
    const auto* position = timelines->Get(0)->frames();
    EXPECT_TRUE(position->Get(0)->pointFrame()->tween());
    // The first frame's tween equals the schema default of true, so the builder leaves it out and
    // the accessor supplies it. The next frame's false differs from the default, so it has to be
    // stored to read back as false.
    EXPECT_FALSE(csdTestStores(position->Get(0)->pointFrame(), csb::PointFrame::VT_TWEEN));
    EXPECT_FALSE(position->Get(1)->pointFrame()->tween());
    EXPECT_EQ(position->Get(0)->pointFrame()->easingData(), nullptr); // no child element
    EXPECT_EQ(position->Get(1)->pointFrame()->easingData()->type(), 4);
    // Once a frame has easing data its points vector is there, even with nothing in it: the colour
    // frame below has easing type -1 and a vector of size 0.
    ASSERT_NE(position->Get(1)->pointFrame()->easingData()->points(), nullptr);

    const auto* scale = timelines->Get(1)->frames()->Get(0)->scaleFrame();
    ASSERT_EQ(scale->easingData()->points()->size(), 2u);
    EXPECT_FLOAT_EQ(scale->easingData()->points()->Get(1)->y(), 0.4f);

    // The colour element comes first, so it serves as the easing element: type -1, no points.
    const auto* color = timelines->Get(4)->frames()->Get(0)->colorFrame();
    EXPECT_EQ(color->color()->a(), 255);
    EXPECT_EQ(color->color()->r(), 10);
    EXPECT_EQ(color->color()->b(), 30);
    EXPECT_EQ(color->easingData()->type(), -1);
    EXPECT_EQ(color->easingData()->points()->size(), 0u);
    EXPECT_EQ(timelines->Get(4)->frames()->Get(1)->colorFrame()->color()->r(), 10); // 266, low byte

    // Tracks 5 and 6 both store their values in intFrame. The second holds -4, so the member has
    // to keep the sign.
    EXPECT_EQ(timelines->Get(5)->frames()->Get(0)->intFrame()->value(), 128);
    EXPECT_EQ(timelines->Get(6)->frames()->Get(0)->intFrame()->value(), -4);
    EXPECT_TRUE(timelines->Get(7)->frames()->Get(0)->boolFrame()->value());
    EXPECT_FALSE(timelines->Get(7)->frames()->Get(1)->boolFrame()->value());
    EXPECT_EQ(timelines->Get(8)->frames()->Get(0)->eventFrame()->value()->str(), "step");

    const auto* inner = timelines->Get(9)->frames();
    EXPECT_EQ(inner->Get(0)->innerActionFrame()->innerActionType(), 2);
    EXPECT_EQ(inner->Get(0)->innerActionFrame()->animationName()->str(), "swing");
    EXPECT_EQ(inner->Get(0)->innerActionFrame()->singleFrameIndex(), 3);
    EXPECT_EQ(inner->Get(1)->innerActionFrame()->innerActionType(), 0);
    // The animation name is stored as a string here too, so code that reads it need not expect
    // null.
    ASSERT_NE(inner->Get(1)->innerActionFrame()->animationName(), nullptr);

    const auto* blend = timelines->Get(10)->frames();
    EXPECT_EQ(blend->Get(0)->blendFrame()->blendFunc()->src(), 1);
    EXPECT_EQ(blend->Get(0)->blendFrame()->blendFunc()->dst(), 771);
    EXPECT_EQ(blend->Get(1)->blendFrame()->blendFunc()->src(), 770);
    // The slot is given as a number since the table has no constant for it. Field offsets start at
    // 4 and go up by 2, so 10 is the fourth slot, (10 - 4) / 2 = 3 counted from zero.
    EXPECT_FALSE(csdTestStores(blend->Get(1)->blendFrame(), 10)); // no easing slot, even with a child

    // Resource values carry over from child to child; the first child's "Type" text is read as
    // the easing type.
    const auto* texture = timelines->Get(11)->frames()->Get(1)->textureFrame();
    EXPECT_EQ(texture->textureFile()->path()->str(), "b.png");
    EXPECT_EQ(texture->textureFile()->plistFile()->str(), "first.plist");
    EXPECT_EQ(texture->textureFile()->resourceType(), 1);
    EXPECT_EQ(texture->easingData()->type(), 0);

    // Exactly one member per key frame, the one the property names.
    for (const csb::TimelineTrack* track : *timelines) {
        for (const csb::KeyFrame* frame : *track->frames()) {
            int members = 0;
            // Offsets 4 to 20 in steps of 2 cover nine slots, one per kind of frame, and each
            // stored slot adds 1. A new frame kind in the schema would need a higher upper bound
            // here. The unknown "Wobble" track has no frames, so it is passed over without a
            // check.
            for (flatbuffers::voffset_t field = 4; field <= 20; field += 2) members += csdTestStores(frame, field);
            EXPECT_EQ(members, 1) << track->property()->str();
        }
    }
    csdTestConverter()->deleteFlatBufferBuilder();
}

// Each case is a small layout body for one rule, wrapped in the same head and tail, so a failure
// points at a single rule of the document walk or of node conversion.
TEST_F(CsdFlatBuffersConverterTest, SmallDocumentsFollowTheWalkAndNodeRules)
{
    // The body sits inside two nested Content elements, and the first carries a ctype. Other tests
    // use a single Content, so both shapes are covered.
    const char* head = "<GameFile><Content ctype=\"GameProjectContent\"><Content>";
    const char* tail = "</Content></Content></GameFile>";
    struct Case {
        std::string body;
        // A fatal assertion inside a lambda returns from that lambda only. The loop still goes on
        // to delete the builder and run the remaining cases.
        std::function<void(const csb::CsbDocument*)> check;
    } cases[] = {
        {"", // no ObjectData, Animation or AnimationList: the lists are still stored
         [](const csb::CsbDocument* d) {
             // A missing tree or action is null, while the lists are present and empty. Code that
             // reads a converted document has to treat the two differently.
             EXPECT_EQ(d->nodeTree(), nullptr);
             EXPECT_EQ(d->action(), nullptr);
             ASSERT_NE(d->animationList(), nullptr);
             EXPECT_EQ(d->animationList()->size(), 0u);
             ASSERT_NE(d->textures(), nullptr);
             ASSERT_NE(d->version(), nullptr);
         }},
        {R"(<ObjectData Name="p" ctype="ProjectNodeObjectData"><FileData Path="a.csd"/><FileData Path="nested/b.csd"/></ObjectData>)",
         [](const csb::CsbDocument* d) {
             EXPECT_EQ(d->nodeTree()->classname()->str(), "ProjectNode");
             const auto* options =
                 reinterpret_cast<const csb::ProjectNodeOptions*>(d->nodeTree()->options()->data());
             EXPECT_EQ(options->fileName()->str(), "nested/b.csd"); // the last one, name unchanged
             EXPECT_FLOAT_EQ(options->innerActionSpeed(), 1.0f);
             // The layout gives no inner speed, yet 1.0 is written to the table. The accessor
             // alone could not tell a stored 1.0 from a default.
             EXPECT_TRUE(csdTestStores(options, csb::ProjectNodeOptions::VT_INNERACTIONSPEED));
             // A project node keeps its common properties in a nested nodeOptions table, so the
             // name is found one level deeper than for a plain node.
             EXPECT_EQ(options->nodeOptions()->name()->str(), "p");
         }},
        {R"(<ObjectData Name="s" ctype="SimpleAudioObjectData" Loop="True"><FileData Path="click.wav"/></ObjectData>)",
         [](const csb::CsbDocument* d) {
             const auto* options = reinterpret_cast<const csb::ComAudioOptions*>(d->nodeTree()->options()->data());
             EXPECT_TRUE(options->loop());
             EXPECT_EQ(options->fileNameData()->path()->str(), "click.wav");
         }},
        // A parent's sheet enters the list before its child's.
        {R"(<ObjectData ctype="SpriteObjectData"><FileData Type="PlistSubImage" Path="a" Plist="parent.plist"/>
              <Children><N ctype="SpriteObjectData"><FileData Type="PlistSubImage" Path="b" Plist="child.plist"/></N>
              </Children></ObjectData>
            <ObjectData ctype="ImageViewObjectData"><FileData Type="PlistSubImage" Path="c" Plist="last.plist"/></ObjectData>)",
         [](const csb::CsbDocument* d) {
             // The first ObjectData loses its place as the root to the second, but its sheets stay
             // in the list. Textures therefore gather over the whole walk, while the node tree is
             // replaced.
             EXPECT_EQ(csdTestStrings(d->textures()),
                       (std::vector<std::string>{"parent.plist", "child.plist", "last.plist"}));
             EXPECT_EQ(d->nodeTree()->classname()->str(), "ImageView"); // the later ObjectData wins
         }},
        {R"(<ObjectData ctype="GameNodeObjectData"/><ObjectData/>)", // a root without ctype keeps the last one
         [](const csb::CsbDocument* d) { EXPECT_EQ(d->nodeTree()->classname()->str(), "Node"); }},
        {R"(<ObjectData ctype="ButtonObjectData"/><ObjectData/>)",
         [](const csb::CsbDocument* d) { EXPECT_EQ(d->nodeTree()->classname()->str(), "Button"); }},
        {R"(<AnimationList><A Name="a" StartIndex="1" EndIndex="2"/></AnimationList><AnimationList><B Name="b"/></AnimationList>)",
         [](const csb::CsbDocument* d) {
             // Entries from a second AnimationList are added to those of the first, so one from
             // each gives 2. A second Animation element behaves the other way and replaces the
             // first.
             ASSERT_EQ(d->animationList()->size(), 2u);
             EXPECT_EQ(d->animationList()->Get(1)->name()->str(), "b");
             // The second entry has no EndIndex, and a missing index reads as 0.
             EXPECT_EQ(d->animationList()->Get(1)->endIndex(), 0);
         }},
        {R"(<Animation><T Property="Alpha" ActionTag="3"><F/></T></Animation><Animation Duration="5"/>)",
         [](const csb::CsbDocument* d) {
             EXPECT_EQ(d->action()->duration(), 5); // the later animation replaces the earlier
             // The earlier animation's Alpha track is gone as well: the later element has no
             // tracks, so the count is 0 and not 1.
             EXPECT_EQ(d->action()->timelines()->size(), 0u);
             ASSERT_NE(d->action()->currentAnimationName(), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const csb::CsbDocument* doc = csdTestVerified(convertText(head + c.body + tail));
        ASSERT_NE(doc, nullptr);
        c.check(doc);
        // Runs after the check has finished with doc, and before the next case, so that one
        // builder is held at a time.
        csdTestConverter()->deleteFlatBufferBuilder();
    }
}

// The version is kept by the converter and not by the builder, so deleting the builder does not
// clear it. A file without a version takes the one read last, which makes the order of the
// conversions below part of the test.
TEST_F(CsdFlatBuffersConverterTest, VersionCarriesToTheNextFileWithoutOne)
{
    ASSERT_NE(csdTestConverter()->createFlatBuffersWithCsdFileForSimulator("csd/frames.csd"), nullptr);
    csdTestConverter()->deleteFlatBufferBuilder();
    const csb::CsbDocument* doc = csdTestVerified(convertText("<R><Content><ObjectData/></Content></R>"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->version()->str(), "3.10.0.0");
    csdTestConverter()->deleteFlatBufferBuilder();
    // A version met on the way down, before the content, is taken.
    doc = csdTestVerified(convertText("<R><PropertyGroup Version=\"2.1\"><Content/></PropertyGroup></R>"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->version()->str(), "2.1");
    csdTestConverter()->deleteFlatBufferBuilder();
}

// Whatever is wrong with the input, the result has to be a null pointer with nothing left held,
// both from the converter and from the two loaders that call it.
TEST_F(CsdFlatBuffersConverterTest, FilesThatCannotBeConvertedGiveNoBuilder)
{
    std::string deep = "<R><Content>";
    // Each round opens two elements, so the text ends 802 levels deep, counting the two outer
    // ones. None of them is closed.
    for (int i = 0; i < 400; ++i) deep += "<ObjectData><Children>";
    // A file that does not exist, one that is broken, one without content and an image in place of
    // XML: four different points at which a conversion can fail.
    const std::string cases[] = {
        "csd/absent.csd", "csd/broken.csd", "csd/nocontent.csd", "widgets/panel.png",
    };
    for (const std::string& name : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(csdTestConverter()->createFlatBuffersWithCsdFileForSimulator(name), nullptr);
        // The loaders must pass the failure on as null for the same names, instead of using the
        // missing builder.
        EXPECT_EQ(tessera::CsbLoader::getInstance()->createNodeWithFlatBuffersForSimulator(name), nullptr);
        EXPECT_EQ(tl::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(name), nullptr);
    }
    // The last text is cut at 4406 of deep's 8812 characters, which falls inside the 200th
    // Children tag, and an undefined entity follows. It therefore fails on its syntax, whatever
    // its depth.
    const std::string texts[] = {
        "", "<R/>", "<R>text only</R>",
        // The walk goes down and on, never back up: this inner Content is never reached.
        "<R><A><B/></A><Content><ObjectData/></Content></R>",
        deep, // past the parser's nesting limit: refused, not walked
        deep.substr(0, deep.size() / 2) + "&bogus;",
    };
    for (const std::string& text : texts) {
        // The trace is cut to 60 characters, because the deep text would otherwise put thousands
        // of characters into each failure message.
        SCOPED_TRACE(text.substr(0, 60));
        EXPECT_EQ(convertText(text), nullptr);
    }
    EXPECT_EQ(csdTestConverter()->getHeldBuilderCount(), 0u);
}

// Builders are held as a stack. Converting a second file adds one on top, and each delete takes
// off the newest, so conversions and deletes must be paired from the inside out.
TEST_F(CsdFlatBuffersConverterTest, ANestedConversionKeepsTheOuterBufferAlive)
{
    flatbuffers::FlatBufferBuilder* outer = csdTestConverter()->createFlatBuffersWithCsdFileForSimulator("csd/outer.csd");
    ASSERT_NE(outer, nullptr);
    // Taken as a copy before the second conversion, because the bytes behind outer are what might
    // change.
    const std::string before(reinterpret_cast<const char*>(outer->GetBufferPointer()), outer->GetSize());
    flatbuffers::FlatBufferBuilder* inner = csdTestConverter()->createFlatBuffersWithCsdFileForSimulator("csd/inner.csd");
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, outer);
    // Two conversions and no delete yet, so both builders are held at once.
    EXPECT_EQ(csdTestConverter()->getHeldBuilderCount(), 2u);
    // Releases the inner builder, the one made last. From here on inner is dangling, and only
    // outer may be read.
    csdTestConverter()->deleteFlatBufferBuilder();
    // The outer buffer is untouched by the inner conversion and its delete.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(outer->GetBufferPointer()), outer->GetSize()), before);
    EXPECT_EQ(csdTestVerified(outer)->nodeTree()->children()->Get(0)->classname()->str(), "ProjectNode");
    csdTestConverter()->deleteFlatBufferBuilder();
    csdTestConverter()->deleteFlatBufferBuilder(); // none held: nothing happens
}

// ---- the simulator paths

TEST_F(CsdFlatBuffersConverterTest, TwoLevelsOfNestedLayoutsWithTheirTimelines)
{
    // Set to false on purpose, so the check after the load proves that the loader itself turned
    // simulator mode on.
    csdTestConverter()->simulatorMode = false;
    tessera::Node* outer = tessera::CsbLoader::getInstance()->createNodeWithFlatBuffersForSimulator("csd/outer.csd");
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(csdTestConverter()->simulatorMode);
    EXPECT_EQ(outer->getName(), "outer");
    tessera::Node* middle = outer->getChildByName("middle");
    ASSERT_NE(middle, nullptr);
    // The position comes from the project node in the outer file, although the node was built from
    // the nested file's root.
    EXPECT_EQ(middle->getPosition(), tessera::Vec2(5, 6));
    ASSERT_NE(outer->getChildByName("after"), nullptr); // the walk goes on after the nested file
    // The nested file's root takes the project node's place and properties, and runs its
    // paused timeline.
    tessera::Node* inner = middle->getChildByName("inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(middle->getChildByName("middle-sibling"), nullptr);
    EXPECT_NE(inner->getChildByName("leaf"), nullptr);

    // Each nested root runs its own single timeline. A count of 2 on middle would mean that the
    // inner file's timeline had been started on the wrong node as well.
    EXPECT_EQ(middle->getNumberOfRunningActions(), 1);
    EXPECT_EQ(inner->getNumberOfRunningActions(), 1);
    // The callback root is needed only while a layout is being built. If it stayed set after the
    // outermost load, a later layout would look up its callbacks in this tree.
    EXPECT_EQ(tessera::CsbLoader::getInstance()->getCallbackRoot(), nullptr);
    EXPECT_EQ(csdTestConverter()->getHeldBuilderCount(), 0u);
}

// A file that refers to itself would otherwise be converted and built without end.
TEST_F(CsdFlatBuffersConverterTest, ALayoutNestingItselfStops)
{
    tessera::Node* root = tessera::CsbLoader::getInstance()->createNodeWithFlatBuffersForSimulator("csd/self.csd");
    ASSERT_NE(root, nullptr);
    tessera::Node* again = root->getChildByName("again");
    ASSERT_NE(again, nullptr);
    // The recursion stops at the first repeat: the project node is there under its name, but has
    // no children from the file and no timeline running.
    EXPECT_EQ(again->getChildrenCount(), 0);
    EXPECT_EQ(again->getNumberOfRunningActions(), 0);
}

// The root of the layout is the handler, and it is built before its children, so the loader can
// ask it for their callbacks. "go" names a callback it knows, "other" one it does not, and the
// layout must build with both.
TEST_F(CsdFlatBuffersConverterTest, TheFirstNodeBuiltHandlesTheLaterWidgets)
{
    // The root has no ctype and would be a plain Node; its CustomClassName is what brings in the
    // test's reader.
    const std::string text = R"(<R><Content><ObjectData Name="root" CustomClassName="CsdTestHandler"><Children>
        <B Name="go" ctype="ButtonObjectData" CallBackType="Click" CallBackName="onGo" TouchEnable="True"/>
        <B Name="other" ctype="ButtonObjectData" CallBackType="Click" CallBackName="elsewhere"/>
        </Children></ObjectData></Content></R>)";
    tessera::testing::TempDir dir("csd-handler");
    const std::string path = dir.path() + "/handler.csd";
    // The simulator loader takes a path and not text, so the layout is written to a temporary file
    // and loaded by its full path.
    tessera::testing::writeAll(path, text);
    // The cast succeeds only if the custom reader built the root. A plain node would give null and
    // stop the test at the next line.
    auto* root = dynamic_cast<CsdTestHandler*>(tessera::CsbLoader::getInstance()->createNodeWithFlatBuffersForSimulator(path));
    ASSERT_NE(root, nullptr);
    auto* go = dynamic_cast<tessera::ui::Button*>(root->getChildByName("go"));
    ASSERT_NE(go, nullptr);
    tessera::Touch touch;
    touch.setTouchInfo(0, 0, 0);
    // The highlight stands in for the press. The end of the touch is then handed straight to the
    // button, so no event dispatcher or hit test takes part.
    go->setHighlighted(true);
    go->onTouchEnded(&touch, nullptr);
    EXPECT_EQ(root->clicks, 1);
    // The loader has let go of the root and its handlers, yet the click above arrived. The button
    // therefore holds the callback itself and does not ask the loader for it on each click.
    EXPECT_EQ(tessera::CsbLoader::getInstance()->getCallbackRoot(), nullptr);
    EXPECT_EQ(tessera::CsbLoader::getInstance()->getCallbackHandlerCount(), 0);
}

// A custom class that is one of the engine's is built by that class's reader, so its table is
// written; a game's own custom class keeps the table of its editor type.
TEST_F(CsdFlatBuffersConverterTest, ACustomClassOfTheEngineGetsItsOwnReadersTable)
{
    // Each child pairs an editor type with a different custom class: three name classes of the
    // engine, the fourth a game class with no reader registered here. The same text is used twice,
    // first for the converted table and then for the nodes built from it.
    const std::string text = R"(<R><Content><ObjectData Name="root" ctype="GameNodeObjectData"><Children>
        <S Name="box" ctype="SpriteObjectData" CustomClassName="CheckBox"><Position X="4" Y="5"/></S>
        <P Name="plain" ctype="PanelObjectData" CustomClassName="Node"/>
        <L Name="label" ctype="ButtonObjectData" CustomClassName="Label"/>
        <G Name="game" ctype="ButtonObjectData" CustomClassName="GameOwnButton"/>
        </Children></ObjectData></Content></R>)";
    const csb::CsbDocument* doc = csdTestVerified(convertText(text));
    ASSERT_NE(doc, nullptr);
    const auto* children = doc->nodeTree()->children();
    ASSERT_EQ(children->size(), 4u);
    EXPECT_EQ(children->Get(0)->classname()->str(), "Sprite"); // both names are kept
    EXPECT_EQ(children->Get(0)->customClassName()->str(), "CheckBox");
    // A button's table where the game reads it: its node options sit behind the widget options.
    const auto* game = reinterpret_cast<const csb::ButtonOptions*>(children->Get(3)->options()->data());
    // Reading the name through widgetOptions works only if the table really has the button layout,
    // so this shows that the unknown custom class left the editor type's table in place.
    EXPECT_EQ(game->widgetOptions()->name()->str(), "game");
    csdTestConverter()->deleteFlatBufferBuilder();

    tessera::testing::TempDir dir("csd-custom-engine-class");
    const std::string path = dir.path() + "/custom.csd";
    tessera::testing::writeAll(path, text);
    tessera::Node* root = tessera::CsbLoader::getInstance()->createNodeWithFlatBuffersForSimulator(path);
    ASSERT_NE(root, nullptr);
    auto* box = dynamic_cast<tessera::ui::CheckBox*>(root->getChildByName("box"));
    ASSERT_NE(box, nullptr);
    // The position shows that table and reader agree. Had a sprite's table been written and then
    // read as a check box's, its fields would have been taken from the wrong slots.
    EXPECT_EQ(box->getPosition(), tessera::Vec2(4, 5));
    tessera::Node* plain = root->getChildByName("plain");
    ASSERT_NE(plain, nullptr);
    // The editor type is a panel, which is a widget, but the custom class asks for a plain Node,
    // so the cast has to fail.
    EXPECT_EQ(dynamic_cast<tessera::ui::Widget*>(plain), nullptr);
    EXPECT_NE(dynamic_cast<tessera::ui::Text*>(root->getChildByName("label")), nullptr);
    EXPECT_EQ(root->getChildByName("game"), nullptr); // no reader of that name: not built
}

// ---- the same layouts through the csb twins

// One line per frame: its class, index, tween, easing and the values it carries.
std::string csdTestDescribe(tl::ActionTimeline* action)
{
    std::ostringstream out;
    // A missing timeline gives text too, so two null actions would compare equal. The twin test
    // therefore asserts both pointers before it compares.
    if (action == nullptr) return "(none)";
    out << "duration " << action->getDuration() << " speed " << action->getTimeSpeed() << "\n";
    for (const char* name : {"walk", "run", ""}) {
        // Animation ranges are looked up by name, so each name is tested first. The empty string
        // is one of them because the fixture has an animation without a name.
        if (!action->IsAnimationInfoExists(name)) continue;
        const auto info = action->getAnimationInfo(name);
        out << "range '" << name << "' " << info.startIndex << "-" << info.endIndex << "\n";
    }
    for (tl::Timeline* timeline : action->getTimelines()) {
        out << "timeline tag " << timeline->getActionTag() << "\n";
        for (tl::Frame* frame : timeline->getFrames()) {
            // typeid on the dereferenced pointer gives the frame's real class, not tl::Frame. The
            // text differs between compilers, so it serves to compare two results of one build and
            // should not be written into an expected string.
            out << "  " << typeid(*frame).name() << " #" << frame->getFrameIndex() << " tween " << frame->isTween()
                << " easing " << frame->getTweenType();
            for (float p : frame->getEasingParams()) out << " " << p;
            // The casts are separate ifs without else, so a frame class derived from another in
            // this list prints the values of both.
            if (auto* f = dynamic_cast<tl::PositionFrame*>(frame)) out << " pos " << f->getX() << "," << f->getY();
            if (auto* f = dynamic_cast<tl::ScaleFrame*>(frame)) out << " scale " << f->getScaleX() << "," << f->getScaleY();
            if (auto* f = dynamic_cast<tl::SkewFrame*>(frame)) out << " skew " << f->getSkewX() << "," << f->getSkewY();
            if (auto* f = dynamic_cast<tl::AnchorPointFrame*>(frame))
                out << " anchor " << f->getAnchorPoint().x << "," << f->getAnchorPoint().y;
            // Colour channels are converted to int because a byte-sized value would be streamed as
            // a character and make the text unreadable.
            if (auto* f = dynamic_cast<tl::ColorFrame*>(frame))
                out << " color " << int(f->getColor().r) << "," << int(f->getColor().g) << "," << int(f->getColor().b);
            if (auto* f = dynamic_cast<tl::AlphaFrame*>(frame)) out << " alpha " << int(f->getAlpha());
            if (auto* f = dynamic_cast<tl::ZOrderFrame*>(frame)) out << " z " << f->getZOrder();
            if (auto* f = dynamic_cast<tl::EventFrame*>(frame)) out << " event " << f->getEvent();
            if (auto* f = dynamic_cast<tl::TextureFrame*>(frame)) out << " texture " << f->getTextureName();
            if (auto* f = dynamic_cast<tl::InnerActionFrame*>(frame))
                out << " inner " << f->getInnerActionType() << " " << f->getSingleFrameIndex();
            if (auto* f = dynamic_cast<tl::BlendFuncFrame*>(frame))
                out << " blend " << f->getBlendFunc().src << "," << f->getBlendFunc().dst;
            out << "\n";
        }
    }
    return out.str();
}

// Builds the same animation from the csd text and from a ready csb file, then compares the two as
// text, so a mismatch shows the exact frame and value that differ.
TEST_F(CsdFlatBuffersConverterTest, KeyFramesMatchTheCsbTwinThroughBothCachePaths)
{
    auto* cache = tl::ActionTimelineCache::getInstance();
    // Cleared first, so the check after the call shows that the cache's simulator path sets the
    // mode by itself.
    csdTestConverter()->simulatorMode = false;
    tl::ActionTimeline* fromCsd = cache->createActionWithFlatBuffersForSimulator("csd/frames.csd");
    EXPECT_TRUE(csdTestConverter()->simulatorMode);
    // The csb file's prototype, not a clone: a clone regroups its timelines by action tag.
    tl::ActionTimeline* fromCsb = cache->loadAnimationActionWithFlatBuffersFile("frames-twin.csb");
    ASSERT_NE(fromCsd, nullptr);
    ASSERT_NE(fromCsb, nullptr);
    // All 13 tracks become timelines, including the "Wobble" track that has no frames.
    EXPECT_EQ(fromCsd->getTimelines().size(), 13);
    EXPECT_EQ(csdTestDescribe(fromCsd), csdTestDescribe(fromCsb));
    EXPECT_TRUE(fromCsd->IsAnimationInfoExists("run"));
}


// One line per node, depth-first: its class, name and the properties the readers set.
void csdTestDescribeNode(tessera::Node* node, int depth, std::ostringstream& out)
{
    // Floats are printed with the stream's default six significant digits, so differences smaller
    // than that do not count as a mismatch. The indent of two spaces per level makes a node at the
    // wrong depth show up as different text.
    out << std::string(depth * 2, ' ') << typeid(*node).name() << " '" << node->getName() << "' tag "
        << node->getTag() << " z " << node->getLocalZOrder() << " pos " << node->getPositionX() << ","
        << node->getPositionY() << " scale " << node->getScaleX() << "," << node->getScaleY() << " skew "
        << node->getRotationSkewX() << "," << node->getRotationSkewY() << " anchor " << node->getAnchorPoint().x
        << "," << node->getAnchorPoint().y << " size " << node->getContentSize().width << ","
        << node->getContentSize().height << " color " << int(node->getColor().r) << "," << int(node->getColor().g)
        << "," << int(node->getColor().b) << " opacity " << int(node->getOpacity()) << " visible "
        << node->isVisible();
    // From here on each cast adds what its type knows. They do not exclude one another, so a
    // widget that is several of these types at once prints each group of values in turn.
    if (auto* widget = dynamic_cast<tessera::ui::Widget*>(node))
        out << " touch " << widget->isTouchEnabled() << " action " << widget->getActionTag() << " callback "
            << widget->getCallbackType() << ":" << widget->getCallbackName();
    if (auto* button = dynamic_cast<tessera::ui::Button*>(node))
        out << " title '" << button->getTitleText() << "' " << button->getTitleFontSize() << " "
            << int(button->getTitleColor().r) << " scale9 " << button->isScale9Enabled() << " insets "
            << button->getCapInsetsNormalRenderer().origin.x << "," << button->getCapInsetsNormalRenderer().size.width;
    if (auto* text = dynamic_cast<tessera::ui::Text*>(node))
        out << " text '" << text->getString() << "' " << text->getFontSize() << " align "
            << int(text->getTextHorizontalAlignment()) << " letters " << int(text->getTextColor().r);
    if (auto* image = dynamic_cast<tessera::ui::ImageView*>(node))
        out << " scale9 " << image->isScale9Enabled() << " insets " << image->getCapInsets().origin.x << ","
            << image->getCapInsets().size.width;
    if (auto* layout = dynamic_cast<tessera::ui::Layout*>(node))
        out << " clip " << layout->isClippingEnabled() << " bg " << int(layout->getBackGroundColorType()) << " "
            << int(layout->getBackGroundColor().r) << " " << int(layout->getBackGroundColorOpacity());
    if (auto* scroll = dynamic_cast<tessera::ui::ScrollView*>(node))
        out << " direction " << int(scroll->getDirection()) << " inner " << scroll->getInnerContainerSize().height
            << " bounce " << scroll->isBounceEnabled();
    if (auto* list = dynamic_cast<tessera::ui::ListView*>(node))
        out << " items " << list->getItems().size() << " margin " << list->getItemsMargin();
    if (auto* pages = dynamic_cast<tessera::ui::PageView*>(node)) out << " pages " << pages->getItems().size();
    if (auto* check = dynamic_cast<tessera::ui::CheckBox*>(node)) out << " selected " << check->isSelected();
    if (auto* slider = dynamic_cast<tessera::ui::Slider*>(node)) out << " percent " << slider->getPercent();
    if (auto* bar = dynamic_cast<tessera::ui::LoadingBar*>(node))
        out << " percent " << bar->getPercent() << " direction " << int(bar->getDirection());
    if (auto* field = dynamic_cast<tessera::ui::TextField*>(node))
        out << " field '" << field->getString() << "' '" << field->getPlaceHolder() << "' max "
            << field->isMaxLengthEnabled() << " " << field->getMaxLength();
    if (auto* atlas = dynamic_cast<tessera::ui::TextAtlas*>(node)) out << " atlas '" << atlas->getString() << "'";
    if (auto* bitmap = dynamic_cast<tessera::ui::TextBMFont*>(node)) out << " bitmap '" << bitmap->getString() << "'";
    if (auto* particles = dynamic_cast<tessera::ParticleSystem*>(node))
        out << " particles " << particles->getTotalParticles() << " blend " << particles->getBlendFunc().src << ","
            << particles->getBlendFunc().dst;
    // The texture is reduced to present or not, since the address itself would say nothing useful
    // in the text.
    if (auto* sprite = dynamic_cast<tessera::Sprite*>(node))
        out << " flip " << sprite->isFlippedX() << " blend " << sprite->getBlendFunc().src << ","
            << sprite->getBlendFunc().dst << " texture " << (sprite->getTexture() != nullptr);
    // The component is looked up under the node's own name. If there is none, the cast of a null
    // pointer gives null and nothing is printed.
    if (auto* audio = dynamic_cast<studio::ComAudio*>(node->getComponent(node->getName())))
        out << " audio " << audio->getFile() << " loop " << audio->isLoop();
    out << "\n";
    // Children are written in the order the node holds them, so the comparison also fails when two
    // siblings have changed places.
    for (tessera::Node* child : node->getChildren()) csdTestDescribeNode(child, depth + 1, out);
}

std::string csdTestDescribeTree(tessera::Node* root)
{
    // As with the timelines, two missing trees would give equal text, so callers check the
    // pointers before comparing.
    if (root == nullptr) return "(none)";
    std::ostringstream out;
    csdTestDescribeNode(root, 0, out);
    return out.str();
}

// Compares the whole tree built from the csd text with the one built from its csb twin, so a
// property lost in conversion shows up as a differing line.
TEST_F(CsdFlatBuffersConverterTest, LayoutBuildsTheSameTreeAsItsCsbTwin)
{
    // This first conversion is only there for the verifier. The loader below converts the file
    // again for itself, so this builder is deleted before the load.
    const csb::CsbDocument* doc =
        csdTestVerified(csdTestConverter()->createFlatBuffersWithCsdFileForSimulator("csd/layout.csd"));
    ASSERT_NE(doc, nullptr);
    csdTestConverter()->deleteFlatBufferBuilder();

    tessera::Node* fromCsd = tessera::CsbLoader::getInstance()->createNodeWithFlatBuffersForSimulator("csd/layout.csd");
    tessera::Node* fromCsb = tessera::CsbLoader::createNode("csd/layout-twin.csb");
    ASSERT_NE(fromCsd, nullptr);
    ASSERT_NE(fromCsb, nullptr);
    // Kept in a variable because it is searched for markers after the comparison.
    const std::string csdTree = csdTestDescribeTree(fromCsd);
    EXPECT_EQ(csdTree, csdTestDescribeTree(fromCsb));
    // The comparison saw every node kind of the layout.
    for (const char* name : {"'go'", "'title'", "'legacy'", "'icon'", "'badge'", "'group'", "'scroll'", "'item'",
                             "'page'", "audio sounds/click.wav", "selected 1", "selected 0", "percent 30",
                             "percent 60 direction 1", "field 'Ada' 'Name' max 1 8", "atlas '42'", "bitmap 'AB'",
                             "'fire'", "blend 770,1", "'map'", "size 40,20"})
        EXPECT_NE(csdTree.find(name), std::string::npos) << name << "\n" << csdTree;
    // This name must not turn up in the tree. The twin comparison would not notice it if both
    // trees had it.
    EXPECT_EQ(csdTree.find("not-an-item"), std::string::npos);
}

} // namespace
