// Layout files: csb buffers made with the schema's own builders, loaded into node trees; the
// common node and widget properties, callbacks bound to the handler node, nested layouts,
// audio nodes and buffers that must be refused before anything reads them.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TSCsbSchema_generated.h"
#include "support/TempDir.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSComAudio.h"
#include "tessera/editor-support/studio/TSComExtensionData.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/TSWidgetCallBackHandlerProtocol.h"
#include "tessera/editor-support/studio/reader/TSNodeReader.h"
#include "tessera/editor-support/studio/reader/TSSpriteReader.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/editor-support/studio/timeline/TSActionTimelineCache.h"
#include "tessera/events/TSTouch.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSLayoutComponent.h"
#include "tessera/ui/TSWidget.h"

namespace {

namespace csb = studio::csb;
using CsbTestOffset = flatbuffers::Offset<flatbuffers::Table>;

// Common properties as a layout writer stores them.
struct CsbTestProps {
    std::string name;
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
    float anchorX = 0, anchorY = 0;
    // The bytes go in as alpha, red, green, blue. The alpha here is separate from the alpha field
    // below, so a test can give the two different values and see which one a reader uses.
    csb::Color color{255, 255, 255, 255};
    float width = 0, height = 0;
    bool visible = true;
    uint8_t alpha = 255;
    int tag = 0, actionTag = 0;
    bool flipX = false, ignoreSize = false;
    std::string customProperty, callBackType, callBackName;
    // When false, no layout component table is written at all, which a reader sees as a missing
    // table, not as one full of defaults.
    bool layout = true;
    std::string horizontalEdge;
};

// Writes the options table that the other option kinds embed. FlatBuffers does not allow a string
// or table to be started inside an unfinished table, so the layout table comes first and the
// strings are made as call arguments, which are evaluated before the options table opens.
flatbuffers::Offset<csb::WidgetOptions> csbTestWidgetOptions(flatbuffers::FlatBufferBuilder& b, const CsbTestProps& p)
{
    // Starts as a null offset. FlatBuffers leaves a null offset field out of the table, which is
    // how p.layout = false reaches the reader.
    flatbuffers::Offset<csb::LayoutComponentTable> layout;
    if (p.layout)
        layout = csb::CreateLayoutComponentTable(b, false, false, 0, 0, false, false, 0, 0, false, false,
                                                 b.CreateString(p.horizontalEdge), b.CreateString(""), 3, 0, 0, 0);
    // These structs are stored inline in the table, so the builder copies them through the
    // pointers and the locals need to live only until the call returns.
    const csb::RotationSkew skew(0, 0);
    const csb::Position position(p.x, p.y);
    const csb::Scale scale(p.scaleX, p.scaleY);
    const csb::AnchorPoint anchor(p.anchorX, p.anchorY);
    const csb::FlatSize size(p.width, p.height);
    // The arguments are positional and follow the schema's field order, with name at 0, alpha at
    // 5, callBackName at 19 and layout at 20. Swapping two neighbours of the same type would still
    // compile, so keep this in step with the schema.
    return csb::CreateWidgetOptions(b, b.CreateString(p.name), p.actionTag, &skew, 0, p.visible, p.alpha, p.tag,
                                    &position, &scale, &anchor, &p.color, &size, p.flipX, false, p.ignoreSize, false,
                                    b.CreateString(""), b.CreateString(p.customProperty),
                                    b.CreateString(p.callBackType), b.CreateString(p.callBackName), layout);
}

// Children are passed as finished offsets, so a tree has to be built from the leaves up. With no
// children an empty vector is written, not a missing one.
flatbuffers::Offset<csb::NodeTree> csbTestNode(flatbuffers::FlatBufferBuilder& b, const std::string& classname,
                                               CsbTestOffset data,
                                               const std::vector<flatbuffers::Offset<csb::NodeTree>>& children = {},
                                               const std::string& customClassName = "")
{
    // The cast changes only the static type and leaves the offset value alone. The schema declares
    // this field as widget options, but the table may be sprite, audio or map options; the class
    // name in the same node tells the reader which one to expect.
    auto options = csb::CreateOptions(b, flatbuffers::Offset<csb::WidgetOptions>(data.o));
    return csb::CreateNodeTree(b, b.CreateString(classname), b.CreateVector(children), options,
                               b.CreateString(customClassName));
}

// Drops the static type so that plain options can go to csbTestNode through the same parameter as
// the other option tables.
CsbTestOffset csbTestPlain(flatbuffers::FlatBufferBuilder& b, const CsbTestProps& p)
{
    return CsbTestOffset(csbTestWidgetOptions(b, p).o);
}

// Closes the document and returns its bytes. A zero action leaves the timeline out, so only a
// layout that passes one has an animation to load. The builder is finished afterwards and must not
// be given more tables.
std::string csbTestFinish(flatbuffers::FlatBufferBuilder& b, flatbuffers::Offset<csb::NodeTree> root,
                          flatbuffers::Offset<csb::TimelineAction> action = 0)
{
    // One empty list serves both texture fields, since the layouts here name their images directly
    // in their options.
    std::vector<flatbuffers::Offset<flatbuffers::String>> textures;
    auto document = csb::CreateCsbDocument(b, b.CreateString("1.0"), b.CreateVector(textures),
                                           b.CreateVector(textures), root, action);
    b.Finish(document);
    // The length is passed explicitly because the buffer contains zero bytes. The string is a
    // copy, so it stays valid after the builder is gone and can be damaged freely by a test.
    return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

// A node that supplies callbacks by name and records what it was asked for and what fired.
class CsbTestHandler : public tessera::Node, public studio::WidgetCallBackHandlerProtocol {
public:
    // The result is autoreleased, so the caller owns nothing and the node lives until its pool
    // drains unless a parent or the test retains it.
    static CsbTestHandler* create() { return tessera::autoreleased(new CsbTestHandler()); }

    tessera::ui::Widget::ccWidgetTouchCallback locateTouchCallback(const std::string& name) override
    {
        // Recorded before the name is checked, so a request for an unknown name leaves a trace
        // too, although it is answered with null.
        asked.push_back("Touch:" + name);
        if (name != "onTouch") return nullptr;
        // The lambda holds a bare this, so the handler has to outlive the widgets that store it.
        // In these layouts the handler is the root above them.
        return [this](tessera::Ref*, tessera::ui::Widget::TouchEventType) { fired.push_back("touch"); };
    }
    tessera::ui::Widget::ccWidgetClickCallback locateClickCallback(const std::string& name) override
    {
        asked.push_back("Click:" + name);
        if (name != "onClick") return nullptr;
        return [this](tessera::Ref*) { fired.push_back("click"); };
    }
    tessera::ui::Widget::ccWidgetEventCallback locateEventCallback(const std::string& name) override
    {
        asked.push_back("Event:" + name);
        if (name != "onEvent") return nullptr;
        return [this](tessera::Ref*, int) { fired.push_back("event"); };
    }

    // Entries have the form type, colon, name, such as "Click:onClick", in the order the loader
    // asked.
    std::vector<std::string> asked;
    std::vector<std::string> fired;
};

// The reader of the handler's custom class name: a plain node's properties on a handler node.
class CsbTestHandlerReader : public studio::NodeReader {
public:
    // Hands out the address of a function-local static, built on the first call. Each lookup gives
    // the same reader, and nobody may delete it.
    static tessera::Ref* createInstance()
    {
        static CsbTestHandlerReader reader;
        return &reader;
    }
    // Only the node's creation differs from the base class. The inherited property setter then
    // treats the handler like a plain node, so its name and the rest still come from the file.
    tessera::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override
    {
        auto* node = CsbTestHandler::create();
        setPropsWithFlatBuffers(node, options);
        return node;
    }
};

// The layout stores the custom class name "CsbTestHandler", while the registered name carries the
// suffix "Reader". The entry sits at namespace scope so that it exists before a test loads a
// layout.
const tessera::ObjectFactory::TypeEntry csbTestHandlerEntry("CsbTestHandlerReader",
                                                            &CsbTestHandlerReader::createInstance);

class CsbLoaderTest : public ::testing::Test {
protected:
    // Drops the shared loader after each test, so that callback handlers or other state left by
    // one test cannot reach the next. It runs before the fixture's pool and directory are
    // destroyed.
    void TearDown() override { tessera::CsbLoader::destroyInstance(); }

    // Returns the full path, which tests pass to the loader and also store inside other layouts as
    // the nested file. Writing the same name again replaces the earlier layout.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.path() + "/" + name;
        tessera::testing::writeAll(path, bytes);
        return path;
    }

    // Members are destroyed in reverse order, so the directory goes before the pool. Nodes are
    // held here until the test ends, which lets a test keep bare pointers to them.
    tessera::AutoreleasePool pool{"csb loader"};
    tessera::testing::TempDir dir{"csb-loader"};
};

// Delivers a touch end without a touch began, so a widget with a touch callback reports once per
// call, not twice.
void csbTestClick(tessera::ui::Widget* widget)
{
    tessera::Touch touch;
    touch.setTouchInfo(0, 0, 0);
    // Stands in for the touch began that is never sent: the widget is put into its pressed state
    // before the release arrives.
    widget->setHighlighted(true);
    widget->onTouchEnded(&touch, nullptr);
}

TEST_F(CsbLoaderTest, ExtensionIsTheTextAfterTheLastDotComparedExactly)
{
    flatbuffers::FlatBufferBuilder b;
    // The same valid bytes are written under each name, so a refused load can only be due to the
    // name.
    const std::string bytes = csbTestFinish(b, csbTestNode(b, "Node", csbTestPlain(b, {})));
    // Traced by the last dot: "layout.v2.csb" gives "csb" and loads, "layout.CSB" differs in case
    // and does not, and "layout." leaves an empty extension, which is refused.
    struct Case {
        const char* name;
        bool loads;
    } cases[] = {{"layout.csb", true},  {"layout.v2.csb", true}, {"layout.CSB", false},
                 {"layout.txt", false}, {"layout.json", false}, {"layout.", false}};
    for (const Case& c : cases) {
        const std::string path = write(c.name, bytes);
        EXPECT_EQ(tessera::CsbLoader::createNode(path) != nullptr, c.loads) << c.name;
    }
    // A name without a dot is compared whole, so a bare "csb" is a csb file name.
    EXPECT_EQ(tessera::CsbLoader::extensionOf("csb"), "csb");
    // The search does not stop at a slash. The last dot is the one in the directory name, so what
    // follows it, "v1/layout", is returned as the extension.
    EXPECT_EQ(tessera::CsbLoader::extensionOf("dir.v1/layout"), "v1/layout");
    // With a per-node callback only csb is taken.
    EXPECT_EQ(tessera::CsbLoader::createNode(write("a.json", bytes), [](tessera::Ref*) {}), nullptr);
    EXPECT_NE(tessera::CsbLoader::createNode(write("a.csb", bytes), [](tessera::Ref*) {}), nullptr);
    // A good extension is not enough: a file that cannot be read gives null, not an empty node.
    EXPECT_EQ(tessera::CsbLoader::createNode(dir.path() + "/missing.csb"), nullptr);
}

TEST_F(CsbLoaderTest, NodeReaderAppliesOnlyWhatDiffersFromANewNode)
{
    flatbuffers::FlatBufferBuilder b;
    CsbTestProps p;
    p.name = "panel";
    p.x = 10;
    p.y = 20;
    p.scaleX = 2;
    p.anchorX = 0.5f;
    p.anchorY = 0.5f;
    // The alpha byte 0x80 is 128, while the alpha field below is 100. The expected opacity of 100
    // therefore shows that a plain node takes its opacity from the field and ignores the colour's
    // alpha byte.
    p.color = csb::Color(0x80, 0x10, 0x20, 0x30);
    p.width = 30;
    p.height = 40;
    p.visible = false;
    p.alpha = 100;
    p.tag = 9;
    p.actionTag = 77;
    p.customProperty = "user";
    // A vertical edge name placed in the horizontal field on purpose. It must be ignored, not
    // matched against the names of the other axis.
    p.horizontalEdge = "TopEdge";
    const std::string path = write("node.csb", csbTestFinish(b, csbTestNode(b, "Node", csbTestPlain(b, p))));

    tessera::Node* node = tessera::CsbLoader::createNode(path);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "panel");
    EXPECT_EQ(node->getPosition(), tessera::Vec2(10, 20));
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getOpacity(), 100);
    // Colour bytes are alpha first; the common reader takes r, g and b.
    EXPECT_EQ(node->getColor(), tessera::Color3B(0x10, 0x20, 0x30));
    EXPECT_TRUE(node->getContentSize().equals(tessera::Size(30, 40)));
    EXPECT_EQ(node->getTag(), 9);
    // The custom property and action tag are kept on a component, found by its fixed name, and not
    // on the node itself. The action tag 77 is thus independent of the node's tag 9.
    auto* extension = dynamic_cast<studio::ComExtensionData*>(node->getComponent("ComExtensionData"));
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getCustomProperty(), "user");
    EXPECT_EQ(extension->getActionTag(), 77);
    auto* layout = dynamic_cast<tessera::ui::LayoutComponent*>(node->getComponent("__ui_layout"));
    ASSERT_NE(layout, nullptr);
    // Only the horizontal names count for the horizontal edge.
    EXPECT_EQ(layout->getHorizontalEdge(), tessera::ui::LayoutComponent::H_NONE);
    // The 3 is the left margin that csbTestWidgetOptions writes into each layout table, so it
    // proves the table was read although its edge name was rejected.
    EXPECT_FLOAT_EQ(layout->getLeftMargin(), 3);
}

TEST_F(CsbLoaderTest, NodeOptionsAppliedTwiceKeepOneExtensionAndNoLayoutWithoutItsTable)
{
    flatbuffers::FlatBufferBuilder b;
    CsbTestProps p;
    p.layout = false;
    p.anchorX = 0.5f;
    p.anchorY = 0.5f;
    // The options table itself is the root here, with no document or node around it, because the
    // reader is called directly and not through the loader.
    b.Finish(csbTestWidgetOptions(b, p));
    // Points into the builder's own memory, so the builder must stay alive and unchanged while the
    // options are in use.
    const auto* options = flatbuffers::GetRoot<flatbuffers::Table>(b.GetBufferPointer());

    auto* node = tessera::Node::create();
    // Neither the value in the options nor a likely default, so the check at the end can tell an
    // untouched anchor from one that was overwritten.
    node->setAnchorPoint(tessera::Vec2(0.25f, 0.75f));
    studio::NodeReader::getInstance()->setPropsWithFlatBuffers(node, options);
    // The second pass runs on a node that already has its extension component. It has to reuse
    // that one and not add another.
    studio::NodeReader::getInstance()->setPropsWithFlatBuffers(node, options);
    // A second component of the same name would still be there after one removal.
    EXPECT_TRUE(node->removeComponent("ComExtensionData"));
    EXPECT_EQ(node->getComponent("ComExtensionData"), nullptr);
    EXPECT_EQ(node->getComponent("__ui_layout"), nullptr);
    // (0.5, 0.5) is not applied: the node keeps its own anchor.
    EXPECT_EQ(node->getAnchorPoint(), tessera::Vec2(0.25f, 0.75f));
}

TEST_F(CsbLoaderTest, ReaderLookupYieldsTheOneSharedInstance)
{
    // Creating the loader registers the readers with the factory, so this has to come before the
    // first lookup by name.
    tessera::CsbLoader::getInstance();
    auto* factory = tessera::ObjectFactory::getInstance();
    tessera::Ref* first = factory->createObject("NodeReader");
    ASSERT_NE(first, nullptr);
    // Taken after the first lookup so that the second can be compared with it. An unchanged count
    // shows that a lookup passes no ownership to its caller, who must not release the result.
    const unsigned int count = first->getReferenceCount();
    EXPECT_EQ(factory->createObject("NodeReader"), first);
    EXPECT_EQ(first->getReferenceCount(), count);
    // Destroying the loader keeps the registrations; a new one registers again.
    tessera::CsbLoader::destroyInstance();
    // No loader exists at this moment, so the reader is found through the registration alone.
    EXPECT_EQ(factory->createObject("SpriteReader"), studio::SpriteReader::getInstance());
    EXPECT_NE(tessera::CsbLoader::getInstance(), nullptr);
}

TEST_F(CsbLoaderTest, WidgetReaderAppliesEveryPropertyAndStoresTheCallback)
{
    flatbuffers::FlatBufferBuilder b;
    CsbTestProps p;
    // For a widget (0.5, 0.5) is expected to arrive on the widget, whereas the plain node reader
    // skips exactly this value.
    p.anchorX = 0.5f;
    p.anchorY = 0.5f;
    // Stored as true, yet the widget must end with the flag off, because it has to keep the 50 by
    // 60 size from the file.
    p.ignoreSize = true;
    p.width = 50;
    p.height = 60;
    p.flipX = true;
    p.callBackType = "Click";
    p.callBackName = "onClick";
    const std::string path = write("widget.csb", csbTestFinish(b, csbTestNode(b, "Widget", csbTestPlain(b, p))));

    auto* widget = dynamic_cast<tessera::ui::Widget*>(tessera::CsbLoader::createNode(path));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getAnchorPoint(), tessera::Vec2(0.5f, 0.5f));
    EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(widget->getContentSize().equals(tessera::Size(50, 60)));
    EXPECT_TRUE(widget->isFlippedX());
    // No handler node is above this widget, so nothing is bound. The type and name are still kept
    // on the widget for later use.
    EXPECT_EQ(widget->getCallbackType(), "Click");
    EXPECT_EQ(widget->getCallbackName(), "onClick");
}

TEST_F(CsbLoaderTest, HandlerNodeBindsTheCallbacksOfTheWidgetsBelowIt)
{
    flatbuffers::FlatBufferBuilder b;
    // Returns a finished node offset in the shared builder, so the children can be made before the
    // root that lists them.
    auto widget = [&](const char* name, const char* type, const char* callback) {
        CsbTestProps p;
        p.name = name;
        p.callBackType = type;
        p.callBackName = callback;
        return csbTestNode(b, "Widget", csbTestPlain(b, p));
    };
    // The order of this list is the order in which the handler is asked. "unknown" has a valid
    // type and a name the handler refuses, so it is asked for and gets null; "lowercase" fails
    // earlier, at the type.
    std::vector<flatbuffers::Offset<csb::NodeTree>> children = {
        widget("click", "Click", "onClick"), widget("touch", "Touch", "onTouch"),
        widget("event", "Event", "onEvent"), widget("unknown", "Click", "nothing"),
        widget("lowercase", "click", "onClick")};
    CsbTestProps rootProps;
    rootProps.name = "root";
    // The class name stays "Node". The custom class name in the last argument makes the loader use
    // the handler's own reader, which is why the root can be cast to CsbTestHandler below.
    const std::string path = write(
        "handler.csb", csbTestFinish(b, csbTestNode(b, "Node", csbTestPlain(b, rootProps), children, "CsbTestHandler")));

    auto* loader = tessera::CsbLoader::getInstance();
    auto* root = dynamic_cast<CsbTestHandler*>(tessera::CsbLoader::createNode(path));
    ASSERT_NE(root, nullptr);
    // The lower-case type is no type: the handler is never asked for it.
    EXPECT_EQ(root->asked,
              (std::vector<std::string>{"Click:onClick", "Touch:onTouch", "Event:onEvent", "Click:nothing"}));
    csbTestClick(dynamic_cast<tessera::ui::Widget*>(root->getChildByName("click")));
    csbTestClick(dynamic_cast<tessera::ui::Widget*>(root->getChildByName("touch")));
    // Adds nothing to the fired list: its callback name is known, but no callback was bound. The
    // event widget is not clicked at all, so two entries remain.
    csbTestClick(dynamic_cast<tessera::ui::Widget*>(root->getChildByName("lowercase")));
    EXPECT_EQ(root->fired, (std::vector<std::string>{"click", "touch"}));
    // The file's root handler is popped when the file is done.
    EXPECT_EQ(loader->getCallbackHandlerCount(), 0);
    EXPECT_EQ(loader->getCallbackRoot(), nullptr);
}

TEST_F(CsbLoaderTest, PerNodeCallbackSeesChildrenInPostOrderAndUnknownTypesAreLeftOut)
{
    flatbuffers::FlatBufferBuilder b;
    auto named = [&](const char* name, const char* classname,
                     const std::vector<flatbuffers::Offset<csb::NodeTree>>& children = {}) {
        CsbTestProps p;
        p.name = name;
        return csbTestNode(b, classname, csbTestPlain(b, p), children);
    };
    auto grandchild = named("grandchild", "Node");
    auto unknownChild = named("lost", "Node");
    // An unknown type takes its whole subtree with it. "lost" is a perfectly normal node, but it
    // is neither created nor reported.
    auto unknown = named("unknown", "NoSuchType", {unknownChild});
    auto child = named("child", "Node", {grandchild});
    auto last = named("last", "Node");
    // A known class name without an options table. Such an entry is left out as well, and the
    // siblings after it still load.
    auto noOptions = csb::CreateNodeTree(b, b.CreateString("Node"));
    const std::string path =
        write("tree.csb", csbTestFinish(b, named("root", "Node", {child, unknown, noOptions, last})));

    std::vector<std::string> seen;
    tessera::Node* root = tessera::CsbLoader::createNode(
        path, [&](tessera::Ref* ref) { seen.push_back(static_cast<tessera::Node*>(ref)->getName()); });
    ASSERT_NE(root, nullptr);
    // The walk finishes "child" after its own "grandchild", passes over the two unusable entries
    // and ends with "last". The root is not reported to the callback; the caller gets it as the
    // return value.
    EXPECT_EQ(seen, (std::vector<std::string>{"grandchild", "child", "last"}));
    // Two of the four listed children exist: "child" and "last".
    EXPECT_EQ(root->getChildrenCount(), 2);
}

// A script's callback that lets go of the loader at the first node, as a game leaving the screen.
TEST_F(CsbLoaderTest, NodeCallbackDestroyingTheLoaderLetsTheReadFinish)
{
    flatbuffers::FlatBufferBuilder b;
    auto named = [&](const char* name, const std::vector<flatbuffers::Offset<csb::NodeTree>>& children = {}) {
        CsbTestProps p;
        p.name = name;
        return csbTestNode(b, "Node", csbTestPlain(b, p), children);
    };
    auto child = named("child", {named("grandchild")});
    const std::string path = write("tree.csb", csbTestFinish(b, named("root", {child, named("last")})));

    std::vector<std::string> seen;
    tessera::Node* root = tessera::CsbLoader::createNode(path, [&](tessera::Ref* ref) {
        seen.push_back(static_cast<tessera::Node*>(ref)->getName());
        // The size is 1 only during the first call, for "grandchild", so the loader is destroyed
        // once, while its parents are still being read. The later names in the expected list show
        // that the callback survives too.
        if (seen.size() == 1) tessera::CsbLoader::destroyInstance();
    });
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"grandchild", "child", "last"}));
    EXPECT_EQ(root->getChildrenCount(), 2);
    // The old instance is gone, so this call makes another, which must start with no handler left
    // over from the interrupted one.
    EXPECT_EQ(tessera::CsbLoader::getInstance()->getCallbackHandlerCount(), 0) << "a new loader";
}

TEST_F(CsbLoaderTest, SpriteTakesBlendColourAlphaAndOnlyTrueFlips)
{
    flatbuffers::FlatBufferBuilder b;
    CsbTestProps p;
    // The alpha byte is 0x40 while the separate alpha field keeps its default of 255. The expected
    // opacity of 0x40 shows that a sprite takes the colour's alpha, unlike the plain node above.
    p.color = csb::Color(0x40, 0xFF, 0x80, 0xFF);
    p.flipX = true;
    auto common = csbTestWidgetOptions(b, p);
    // Neither the frame nor the sheet exists. The sprite must be created all the same and still
    // receive its blend, colour and flips.
    auto file = csb::CreateResourceData(b, b.CreateString("no-such-frame.png"), b.CreateString("sheet.plist"), 1);
    const csb::BlendFunc blend(1, 771);
    // The common options are nested inside the sprite's table, so they have to be finished first.
    auto sprite = csb::CreateSpriteOptions(b, common, file, &blend);
    const std::string path =
        write("sprite.csb", csbTestFinish(b, csbTestNode(b, "Sprite", CsbTestOffset(sprite.o))));

    auto* node = dynamic_cast<tessera::Sprite*>(tessera::CsbLoader::createNode(path));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getBlendFunc().src, 1u);
    EXPECT_EQ(node->getBlendFunc().dst, 771u);
    EXPECT_EQ(node->getOpacity(), 0x40);
    EXPECT_EQ(node->getColor(), tessera::Color3B(0xFF, 0x80, 0xFF));
    EXPECT_TRUE(node->isFlippedX());
    EXPECT_FALSE(node->isFlippedY());
}

TEST_F(CsbLoaderTest, SingleNodeAndAudioNodeCarryTheirProperties)
{
    flatbuffers::FlatBufferBuilder b;
    CsbTestProps single;
    single.name = "group";
    auto singleOptions = csb::CreateSingleNodeOptions(b, csbTestWidgetOptions(b, single));
    CsbTestProps audioProps;
    audioProps.name = "music";
    audioProps.tag = 5;
    auto audioFile = csb::CreateResourceData(b, b.CreateString("sound.ogg"), b.CreateString(""), 0);
    // "bgm" names the component, while the node's name "music" comes from the common options. That
    // is why the checks look up the node and then the component under two different names.
    auto audio = csb::CreateComAudioOptions(b, csbTestWidgetOptions(b, audioProps), b.CreateString("bgm"), false,
                                            true, 80, audioFile);
    const std::string path = write(
        "group.csb", csbTestFinish(b, csbTestNode(b, "SingleNode", CsbTestOffset(singleOptions.o),
                                                  {csbTestNode(b, "SimpleAudio", CsbTestOffset(audio.o))})));

    tessera::Node* root = tessera::CsbLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "group");
    tessera::Node* audioNode = root->getChildByName("music");
    ASSERT_NE(audioNode, nullptr);
    EXPECT_EQ(audioNode->getTag(), 5);
    auto* component = dynamic_cast<studio::ComAudio*>(audioNode->getComponent("bgm"));
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->isLoop());
    EXPECT_STREQ(component->getFile(), "sound.ogg");
}

TEST_F(CsbLoaderTest, NestedLayoutRunsItsCachedTimelinePausedAtFrameZero)
{
    flatbuffers::FlatBufferBuilder inner;
    CsbTestProps innerRoot;
    innerRoot.name = "inner";
    std::vector<flatbuffers::Offset<csb::TimelineTrack>> tracks;
    // No tracks are needed: the file only has to carry a timeline so that the nested roots have
    // something to run.
    auto action = csb::CreateTimelineAction(inner, 30, 1.0f, inner.CreateVector(tracks));
    // The inner layout has its own builder because offsets are valid only within the buffer they
    // were made in.
    const std::string innerPath =
        write("inner.csb", csbTestFinish(inner, csbTestNode(inner, "Node", csbTestPlain(inner, innerRoot)), action));

    flatbuffers::FlatBufferBuilder outer;
    // Each entry stores the nested file's path, its own name and position, and an inner speed of
    // 0.5, which the shared timeline must show afterwards.
    auto project = [&](const std::string& file, const char* name) {
        CsbTestProps p;
        p.name = name;
        p.x = 7;
        auto options = csb::CreateProjectNodeOptions(outer, csbTestWidgetOptions(outer, p),
                                                     outer.CreateString(file), 0.5f);
        return csbTestNode(outer, "ProjectNode", CsbTestOffset(options.o));
    };
    const std::string path = write(
        "outer.csb", csbTestFinish(outer, csbTestNode(outer, "Node", csbTestPlain(outer, {}),
                                                      {project(innerPath, "a"), project(innerPath, "b"),
                                                       project(dir.path() + "/missing.csb", "missing")})));

    tessera::Node* root = tessera::CsbLoader::createNode(path);
    ASSERT_NE(root, nullptr);
    // Found under the name in the outer file: the nesting entry's properties win over the inner
    // root's own name "inner".
    tessera::Node* a = root->getChildByName("a");
    tessera::Node* b = root->getChildByName("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getPosition(), tessera::Vec2(7, 0));
    // The cache hands back the one timeline both nested roots run: not a copy.
    studio::timeline::ActionTimeline* timeline =
        studio::timeline::ActionTimelineCache::getInstance()->loadAnimationWithDataBuffer(tessera::Data(), innerPath);
    ASSERT_NE(timeline, nullptr);
    // Both roots share one timeline, and "b" was started last, so it is the target the timeline
    // remembers. Even so each root counts one running action.
    EXPECT_EQ(timeline->getOriginalTarget(), b);
    EXPECT_EQ(a->getNumberOfRunningActions(), 1);
    EXPECT_EQ(b->getNumberOfRunningActions(), 1);
    EXPECT_FLOAT_EQ(timeline->getTimeSpeed(), 0.5f);
    EXPECT_EQ(timeline->getCurrentFrame(), 0);
    EXPECT_FALSE(timeline->isPlaying());
    tessera::Node* missing = root->getChildByName("missing");
    ASSERT_NE(missing, nullptr);
    // A nested file that cannot be loaded still leaves a node with the entry's common properties,
    // so position 7 survives and nothing hangs below it.
    EXPECT_EQ(missing->getChildrenCount(), 0);
    EXPECT_EQ(missing->getPosition(), tessera::Vec2(7, 0));
}

TEST_F(CsbLoaderTest, LayoutNestingItselfGivesAPlainNodeInsteadOfRecursing)
{
    const std::string selfPath = dir.path() + "/self.csb";
    const std::string otherPath = dir.path() + "/other.csb";
    // Makes a layout whose plain root has one nesting entry. A new builder is used per call, since
    // a finished one cannot start another file.
    auto nestingFile = [&](const std::string& nested, const char* name) {
        flatbuffers::FlatBufferBuilder b;
        CsbTestProps p;
        p.name = name;
        p.tag = 3;
        auto options = csb::CreateProjectNodeOptions(b, csbTestWidgetOptions(b, p), b.CreateString(nested), 1.0f);
        return csbTestFinish(b, csbTestNode(b, "Node", csbTestPlain(b, {}),
                                            {csbTestNode(b, "ProjectNode", CsbTestOffset(options.o))}));
    };
    // The file names itself by the same full path that is later given to the loader, so the nested
    // path matches the one being loaded.
    write("self.csb", nestingFile(selfPath, "again"));
    write("other.csb", nestingFile(selfPath, "back"));

    tessera::Node* root = tessera::CsbLoader::createNode(selfPath);
    ASSERT_NE(root, nullptr);
    tessera::Node* again = root->getChildByName("again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getTag(), 3);
    // The entry became a plain node: its tag 3 was applied, but the file's own child "again" was
    // not loaded a second time.
    EXPECT_EQ(again->getChildrenCount(), 0);

    // Through another file: self -> other -> self stops at the second self.
    write("self.csb", nestingFile(otherPath, "toOther"));
    root = tessera::CsbLoader::createNode(selfPath);
    ASSERT_NE(root, nullptr);
    tessera::Node* toOther = root->getChildByName("toOther");
    ASSERT_NE(toOther, nullptr);
    // The other file really was loaded, because it was not yet open; its one child is the entry
    // leading back to self, which stays empty.
    ASSERT_EQ(toOther->getChildrenCount(), 1);
    tessera::Node* back = toOther->getChildByName("back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getChildrenCount(), 0);
}

TEST_F(CsbLoaderTest, DamagedBuffersAreRefusedBeforeTheyAreRead)
{
    flatbuffers::FlatBufferBuilder b;
    CsbTestProps p;
    p.name = "whole";
    const std::string good = csbTestFinish(b, csbTestNode(b, "Node", csbTestPlain(b, p)));
    // Shows that the undamaged bytes load, so each refusal below is caused by the damage and not
    // by the layout.
    ASSERT_NE(tessera::CsbLoader::createNode(write("good.csb", good)), nullptr);

    std::string rootPastEnd = good;
    // The first four bytes of a buffer hold the offset of the root table. This one points 64 bytes
    // beyond the end.
    const uint32_t far = static_cast<uint32_t>(good.size()) + 64;
    std::memcpy(rootPastEnd.data(), &far, sizeof(far));
    // The root table's vtable offset, pointed far outside the buffer.
    std::string lyingVtable = good;
    uint32_t rootOffset = 0;
    std::memcpy(&rootOffset, good.data(), sizeof(rootOffset));
    // A table begins with a signed distance that is subtracted from the table's position to find
    // its vtable. Subtracting -0x100000 lands 1,048,576 bytes after the table, far past this small
    // buffer.
    const int32_t badVtable = -0x100000;
    std::memcpy(lyingVtable.data() + rootOffset, &badVtable, sizeof(badVtable));

    // Half the buffer, three bytes that cannot even hold the four-byte root offset, the two forged
    // offsets, and a buffer of full length in which each offset reads as 0xFFFFFFFF.
    const std::string cases[] = {good.substr(0, good.size() / 2), good.substr(0, 3), rootPastEnd, lyingVtable,
                                 std::string(good.size(), '\xff')};
    int index = 0;
    for (const std::string& bytes : cases) {
        EXPECT_EQ(tessera::CsbLoader::createNode(write("bad" + std::to_string(index) + ".csb", bytes)), nullptr)
            << "case " << index;
        tessera::Data data;
        data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
        // The same bytes go in from memory as well, so the check has to cover both ways into the
        // loader and not just the file path.
        EXPECT_EQ(tessera::CsbLoader::getInstance()->createNodeFromCsbData(data, nullptr), nullptr) << "case " << index;
        ++index;
    }
}

// Builds a layout with a plain root and one child that refers to an external file. The child is
// nested so that tests can find it by name and see what it became when the file was unusable.
std::string csbTestFileEntry(const std::string& classname, const std::string& file, const char* name)
{
    flatbuffers::FlatBufferBuilder b;
    CsbTestProps p;
    p.name = name;
    // Differs from 1, so a reset of the scale is visible in the map test.
    p.scaleX = 3;
    p.tag = 4;
    auto common = csbTestWidgetOptions(b, p);
    auto data = csb::CreateResourceData(b, b.CreateString(file), b.CreateString(""), 0);
    CsbTestOffset options;
    if (classname == "Particle") {
        const csb::BlendFunc blend(1, 771);
        options = CsbTestOffset(csb::CreateParticleSystemOptions(b, common, data, &blend).o);
    } else {
        // Any class name other than "Particle" gets map options, so a caller must pass "Particle"
        // or "GameMap".
        options = CsbTestOffset(csb::CreateGameMapOptions(b, common, data).o);
    }
    return csbTestFinish(b, csbTestNode(b, "Node", csbTestPlain(b, {}), {csbTestNode(b, classname, options)}));
}

// The map element is left open: a test appends its layers and the closing tag. The 16 by 16 image
// holds four 8 by 8 tiles, so the valid tile numbers are 1 to 4.
const char* const csbTestMapHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
 <tileset firstgid="1" name="tiles" tilewidth="8" tileheight="8">
  <image source="tiles.png" width="16" height="16"/>
 </tileset>
)";

TEST_F(CsbLoaderTest, ParticleAndMapEntriesFallBackToPlainNodes)
{
    // Missing files: plain nodes with the common properties.
    tessera::Node* root = tessera::CsbLoader::createNode(
        write("missing-particle.csb", csbTestFileEntry("Particle", dir.path() + "/none.plist", "p")));
    ASSERT_NE(root, nullptr);
    tessera::Node* particle = root->getChildByName("p");
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->getTag(), 4);
    root = tessera::CsbLoader::createNode(
        write("missing-map.csb", csbTestFileEntry("GameMap", dir.path() + "/none.tmx", "m")));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->getChildByName("m"), nullptr);
    // No children means no error label either: a map file that is missing is treated differently
    // from one that loads with bad tiles.
    EXPECT_EQ(root->getChildByName("m")->getChildrenCount(), 0);
}

TEST_F(CsbLoaderTest, MapWhoseVisibleLayerHoldsNoCoveredTileGivesTheLabelledNode)
{
    // In this map format gid 0 marks an empty cell, so the 2 by 2 layer has four cells and none of
    // them belongs to the tileset.
    const std::string emptyMap = write("empty.tmx", std::string(csbTestMapHead) + R"( <layer name="ground" width="2" height="2">
  <data><tile gid="0"/><tile gid="0"/><tile gid="0"/><tile gid="0"/></data>
 </layer>
</map>
)");
    tessera::Node* root = tessera::CsbLoader::createNode(write("map.csb", csbTestFileEntry("GameMap", emptyMap, "m")));
    ASSERT_NE(root, nullptr);
    tessera::Node* node = root->getChildByName("m");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getChildrenCount(), 1);
    // The fallback is a node holding one label, and the label names the offending layer from the
    // map file.
    auto* label = dynamic_cast<tessera::Label*>(node->getChildren().at(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Some error of gid are in TMX Layer 'ground'");
    // The message node's scale is reset to 1 whatever the layout says.
    EXPECT_FLOAT_EQ(node->getScaleX(), 1);
    // The tag 4 from the layout is kept although the scale of 3 is not, so the common properties
    // are still applied to the message node.
    EXPECT_EQ(node->getTag(), 4);
}

TEST_F(CsbLoaderTest, SchemaKeepsTheFieldNumbersOfTheFormat)
{
    // Field N sits at vtable offset 4 + 2N: the order of the tables is the file format.
    EXPECT_EQ(csb::CsbDocument::VT_NODETREE, 4 + 2 * 3);
    // The 4 skips the two 16-bit sizes that open a vtable, and each field after it takes two
    // bytes, so the fourth field sits at 10. Inserting a field in the middle would shift the later
    // ones and make existing files unreadable.
    EXPECT_EQ(csb::NodeTree::VT_CUSTOMCLASSNAME, 4 + 2 * 3);
    EXPECT_EQ(csb::Options::VT_DATA, 4);
    EXPECT_EQ(csb::WidgetOptions::VT_ALPHA, 4 + 2 * 5);
    EXPECT_EQ(csb::WidgetOptions::VT_CALLBACKNAME, 4 + 2 * 19);
    EXPECT_EQ(csb::WidgetOptions::VT_LAYOUTCOMPONENT, 4 + 2 * 20);
    EXPECT_EQ(csb::LayoutComponentTable::VT_BOTTOMMARGIN, 4 + 2 * 15);
    EXPECT_EQ(csb::SpriteOptions::VT_BLENDFUNC, 4 + 2 * 2);
    EXPECT_EQ(csb::ProjectNodeOptions::VT_INNERACTIONSPEED, 4 + 2 * 2);
    EXPECT_EQ(csb::ComAudioOptions::VT_FILENAMEDATA, 4 + 2 * 5);
    // Structs are stored inline without a vtable, so their size and member order are fixed by the
    // format and cannot grow as tables can.
    EXPECT_EQ(sizeof(csb::Color), 4u);
    EXPECT_EQ(sizeof(csb::CapInsets), 16u);
}

} // namespace
