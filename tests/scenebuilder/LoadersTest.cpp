// The node loaders: the properties every node has, their relative positions, sizes and scales,
// custom properties, each class's own table read back through its getters, embedded files, and
// the library's registrations.

#include <cmath>

#include <gtest/gtest.h>

#include "ScenebuilderTestSupport.h"
#include "tessera/core/deprecated/TSArray.h"
#include "tessera/editor-support/scenebuilder/TSBNodeLoaders.h"
#include "tessera/editor-support/scenebuilder/TSBRelativePositioning.h"
#include "tessera/extension/TSControlButton.h"
#include "tessera/extension/TSScrollView.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/text/TSMenu.h"
#include "tessera/text/TSMenuItem.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSScale9Sprite.h"

namespace tessera {
namespace testing {
namespace {

using namespace scenebuilder;

using LoadersTest = ScenebuilderTest;

// Types 0 to 3 choose the corner the point is measured from: in a 100 x 100 container a y of 30
// counted from the top becomes 70, and an x of 10 counted from the right becomes 90. Type 6 stands
// for an unknown type, which gives the zero point instead of the input.
TEST_F(LoadersTest, PositionTypesConvertAgainstTheContainer) {
    struct Case {
        Vec2 point;
        int type;
        Size container;
        Vec2 expected;
    };
    // The scale must differ from 1, or type 5, which multiplies by it, could not be told from type
    // 0: (10, 20) has to come out as (20, 40).
    setResolutionScale(2);
    // Type 4 is a percentage with the fraction cut off: 33.3 percent of 480 is 159.84 and gives
    // 159, and 33.3 percent of 100 gives 33. Rounding to the nearest would give 160 in the first
    // case, so that row pins the truncation.
    const Case cases[] = {
        {{10, 20}, 0, {100, 100}, {10, 20}},     {{10, 30}, 1, {100, 100}, {10, 70}},
        {{10, 20}, 2, {100, 100}, {90, 80}},     {{10, 20}, 3, {100, 100}, {90, 20}},
        {{50, 33.3f}, 4, {320, 480}, {160, 159}}, {{33.3f, 50}, 4, {100, 100}, {33, 50}},
        {{10, 20}, 5, {100, 100}, {20, 40}},     {{10, 20}, 6, {100, 100}, {0, 0}},
    };
    for (const Case& c : cases) {
        Vec2 p = convertPosition(c.point, c.type, c.container);
        EXPECT_FLOAT_EQ(c.expected.x, p.x) << "type " << c.type;
        EXPECT_FLOAT_EQ(c.expected.y, p.y) << "type " << c.type;
    }
}

TEST_F(LoadersTest, SizeTypesConvertAgainstTheContainer) {
    struct Case {
        Size size;
        int type;
        Size expected;
        bool known;
    };
    setResolutionScale(2);
    const Size container(200, 100);
    // The container is 200 x 100, so type 1 turns 50.5 percent into 101 and cuts 33.3 down to 33,
    // while type 2 subtracts from the container, 200 - 10 = 190 and 100 - 20 = 80. Type 3 takes
    // only the width as a percentage and type 4 only the height. An unknown type returns false and
    // leaves the size as it was, unlike a position, which becomes zero.
    const Case cases[] = {
        {{10, 20}, 0, {10, 20}, true},   {{50.5f, 33.3f}, 1, {101, 33}, true}, {{10, 20}, 2, {190, 80}, true},
        {{50, 20}, 3, {100, 20}, true}, {{10, 50}, 4, {10, 50}, true},        {{10, 20}, 5, {20, 40}, true},
        {{10, 20}, 7, {10, 20}, false},
    };
    for (const Case& c : cases) {
        // convertSize changes its argument in place and returns whether it knew the type, so each
        // row works on a copy of the constant table entry.
        Size s = c.size;
        EXPECT_EQ(c.known, convertSize(s, c.type, container)) << "type " << c.type;
        EXPECT_FLOAT_EQ(c.expected.width, s.width) << "type " << c.type;
        EXPECT_FLOAT_EQ(c.expected.height, s.height) << "type " << c.type;
    }
}

// With a resolution scale of 2, type 1 stores 0.5 * 2 = 1. The second call uses the same node on
// purpose: type 0 stores 0.5 and 0.25 as given, so a new scale replaces the old one and does not
// multiply into it.
TEST_F(LoadersTest, ScaleTypeOneMultipliesByTheResolutionScale) {
    Node* node = Node::create();
    setResolutionScale(2);
    setScaleWithType(node, 0.5f, 0.5f, 1);
    EXPECT_FLOAT_EQ(1.0f, node->getScaleX());
    EXPECT_FLOAT_EQ(1.0f, node->getScaleY());
    setScaleWithType(node, 0.5f, 0.25f, 0);
    EXPECT_FLOAT_EQ(0.5f, node->getScaleX());
    EXPECT_FLOAT_EQ(0.25f, node->getScaleY());
}

TEST_F(LoadersTest, TheBasePropertiesOfEveryNode) {
    // The capture has to exist before the load, because the messages checked at the end are
    // written while the properties are being read.
    LogCapture logs;
    Node* root = load("node-properties.tsbi");
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(1, root->getChildrenCount());
    Node* node = root->getChildren().at(0);
    EXPECT_EQ(Vec2(30, 70), node->getPosition()) << "type 1 counts y from the parent's top";
    EXPECT_EQ(Vec2(0.5f, 0.25f), node->getAnchorPoint());
    EXPECT_PRED2(sameSize, Size(10, 20), node->getContentSize());
    // The two axes get different values in each of these pairs, so a loader that swapped x and y,
    // or used one value for both, would be noticed.
    EXPECT_FLOAT_EQ(2, node->getScaleX());
    EXPECT_FLOAT_EQ(3, node->getScaleY());
    EXPECT_FLOAT_EQ(10, node->getRotationSkewX());
    EXPECT_FLOAT_EQ(20, node->getRotationSkewY());
    EXPECT_FLOAT_EQ(5, node->getSkewX());
    EXPECT_FLOAT_EQ(6, node->getSkewY());
    EXPECT_EQ(7, node->getTag()) << "the platform-2 tag is read and dropped";
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(node->isIgnoreAnchorPointForPosition());
    // Properties that cannot be used are reported by name, and the load still goes on to deliver
    // the node with its other properties set.
    EXPECT_TRUE(logs.contains("Unexpected property: 'tint'!"));
    EXPECT_TRUE(logs.contains("Unknown TSB type."));
    EXPECT_TRUE(logs.contains("Unexpected property: 'area'!"));
    EXPECT_FALSE(logs.contains("speed")) << "custom properties are kept, not reported";
    EXPECT_EQ(nullptr, node->getUserObject()) << "the clean-up empties every user object but the roots'";
}

// A node that takes custom properties and outlets, to see what the loaders keep.
class LoadersTestAssigner : public Layer, public TSBMemberVariableAssigner {
public:
    static LoadersTestAssigner* create() { return autoreleased(new LoadersTestAssigner()); }
    bool assignMemberVariable(Ref*, const char* memberName, Node* node) override {
        outlets[memberName] = node;
        return true;
    }
    bool assignCustomProperty(Ref*, const char* propertyName, const Value& value) override {
        custom[propertyName] = value;
        return true;
    }
    // These are plain pointers without a retain, so they are good only while the loaded graph
    // lives. A second outlet with the same name overwrites the first.
    std::map<std::string, Node*> outlets;
    ValueMap custom;
};

class LoadersTestAssignerLoader : public NodeLoader {
public:
    static LoadersTestAssignerLoader* create() { return autoreleased(new LoadersTestAssignerLoader()); }
protected:
    // Only the creation of the node is replaced. Reading the properties stays with NodeLoader, so
    // what the assigner receives is what the standard loader passes on.
    Node* newNode(Node*, TSBReader*) override { return LoadersTestAssigner::create(); }
};

TEST_F(LoadersTest, UnrecognisedFloatIntegerFlagAndStringPropertiesAreCustomProperties) {
    NodeLoaderLibrary* library = NodeLoaderLibrary::library();
    // The test loader must be registered before the defaults, since a later registration of the
    // same name is ignored. In the other order the file would give plain nodes and the cast below
    // would fail.
    library->registerLoader("TSNode", LoadersTestAssignerLoader::create());
    library->registerDefaultLoaders();
    TSBReader* r = autoreleased(new TSBReader(library));
    Node* root = r->loadNodeGraphFromFile("node-properties.tsbi", nullptr, Size(64, 48));
    ASSERT_NE(nullptr, root);
    auto* node = dynamic_cast<LoadersTestAssigner*>(root->getChildren().at(0));
    ASSERT_NE(nullptr, node);
    // The count comes before the lookups because operator[] on a map adds an entry for a key it
    // does not find. Exactly four entries also means that the properties reported as unexpected,
    // such as 'tint', were not handed over as custom ones.
    EXPECT_EQ(4u, node->custom.size());
    EXPECT_FLOAT_EQ(2.5f, node->custom["speed"].asFloat());
    EXPECT_EQ(-3, node->custom["lives"].asInt());
    EXPECT_TRUE(node->custom["boss"].asBool());
    EXPECT_EQ("hello", node->custom["motto"].asString());
}

// The name is registered three times, by the two calls here and by the defaults, and the pointer
// comparison shows that the first loader object stays in place. Applications rely on this order to
// put their own loader in front of a default one.
TEST_F(LoadersTest, TheFirstRegistrationOfANameWins) {
    NodeLoaderLibrary* library = NodeLoaderLibrary::library();
    NodeLoader* first = SpriteLoader::create();
    library->registerLoader("TSSprite", first);
    library->registerLoader("TSSprite", NodeLoader::create());
    library->registerDefaultLoaders();
    EXPECT_EQ(first, library->getLoader("TSSprite"));
    // Fourteen is the number of names in the list below; TSSprite counts once although it was
    // registered again. Adding a default loader means changing both this number and the list.
    EXPECT_EQ(14u, library->getLoaderCount());
    EXPECT_EQ(nullptr, library->getLoader("TSSomethingElse"));
    const char* names[] = {"TSNode", "TSLayer", "TSLayerColor", "TSLayerGradient", "TSSprite", "TSLabelBMFont",
                           "TSLabelTTF", "TSScale9Sprite", "TSScrollView", "TSBFile", "TSMenu", "TSMenuItemImage",
                           "TSControlButton", "TSParticleSystemQuad"};
    // The shared instance already holds the default loaders, so nothing is registered on it here.
    for (const char* name : names) EXPECT_NE(nullptr, NodeLoaderLibrary::getInstance()->getLoader(name)) << name;
}

class LoadersClassTest : public ScenebuilderTest {
protected:
    template <class T>
    T* loadClass(const std::string& file) {
        // Dropping the reader makes load() work with a fresh one, so a test can load several files
        // without state from an earlier file. Whatever a test wants to ask reader() about one file
        // must therefore be asked before the next loadClass.
        _reader = nullptr;
        Node* root = load("classes/" + file);
        // The fatal ASSERT macros need a function that returns void, so a failure here is recorded
        // and null is returned. Each caller has to assert on the pointer before using it.
        EXPECT_NE(nullptr, root) << file;
        T* node = dynamic_cast<T*>(root);
        EXPECT_NE(nullptr, node) << file << " made the wrong class";
        return node;
    }
};

TEST_F(LoadersClassTest, Layers) {
    // One capture spans all three loads. The check that nothing was logged must stay ahead of the
    // gradient file, which does produce a message.
    LogCapture logs;
    auto* layer = loadClass<Layer>("layer.tsbi");
    ASSERT_NE(nullptr, layer);
    EXPECT_TRUE(layer->isTouchEnabled());
    EXPECT_TRUE(layer->isAccelerometerEnabled());
    EXPECT_TRUE(logs.all().empty()) << "the mouse and keyboard flags are accepted quietly";

    auto* color = loadClass<LayerColor>("layer-color.tsbi");
    ASSERT_NE(nullptr, color);
    EXPECT_EQ(Color3B(10, 20, 30), color->getColor());
    EXPECT_EQ(128, color->getOpacity());
    EXPECT_EQ(1u, color->getBlendFunc().src);
    EXPECT_EQ(771u, color->getBlendFunc().dst);
    EXPECT_TRUE(color->isTouchEnabled()) << "a coloured layer is a layer";

    auto* gradient = loadClass<LayerGradient>("layer-gradient.tsbi");
    ASSERT_NE(nullptr, gradient);
    EXPECT_EQ(Color3B(255, 0, 0), gradient->getStartColor());
    EXPECT_EQ(Color3B(0, 0, 255), gradient->getEndColor());
    EXPECT_EQ(200, gradient->getStartOpacity());
    EXPECT_EQ(100, gradient->getEndOpacity());
    EXPECT_EQ(Vec2(1, 0), gradient->getVector());
    EXPECT_TRUE(logs.contains("Unexpected property: 'color'!")) << "a gradient has no single colour";
}

TEST_F(LoadersClassTest, SpritesFromASheetAndFromAWholeImage) {
    auto* sprite = loadClass<Sprite>("sprite.tsbi");
    ASSERT_NE(nullptr, sprite);
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName("plain.png");
    ASSERT_NE(nullptr, frame);
    // Comparing pointers shows that the sprite uses the very frame held by the shared cache, which
    // the load filled from the sheet, and not an equal copy.
    EXPECT_EQ(frame, sprite->getSpriteFrame());
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
    EXPECT_EQ(Color3B(200, 100, 50), sprite->getColor());
    EXPECT_EQ(77, sprite->getOpacity());
    EXPECT_EQ(1u, sprite->getBlendFunc().dst);
    // The sheet is remembered under its path with the directory. This has to be checked before the
    // second load, which replaces the reader and its record of sheets.
    EXPECT_EQ(1u, reader()->getLoadedSpriteSheets().count("sheets/sheet.plist"));

    auto* whole = loadClass<Sprite>("sprite-image.tsbi");
    ASSERT_NE(nullptr, whole);
    EXPECT_PRED2(sameSize, Size(64, 32), whole->getContentSize()) << "a frame of the whole image";
}

TEST_F(LoadersClassTest, Labels) {
    auto* bm = loadClass<Label>("label-bmfont.tsbi");
    ASSERT_NE(nullptr, bm);
    EXPECT_EQ("blocks.fnt", bm->getBMFontFilePath());
    EXPECT_EQ("ABC", bm->getString());
    EXPECT_EQ(Color3B(0, 255, 0), bm->getColor());
    EXPECT_EQ(90, bm->getOpacity());

    // The scale is set between the two loads: the font size is converted while the file is read,
    // so setting it later would have no effect on this label, and the bitmap font label above has
    // already been checked.
    setResolutionScale(2);
    auto* ttf = loadClass<Label>("label-ttf.tsbi");
    ASSERT_NE(nullptr, ttf);
    EXPECT_EQ("DejaVu Sans", ttf->getSystemFontName());
    EXPECT_FLOAT_EQ(24, ttf->getSystemFontSize()) << "scaled-float type 1";
    EXPECT_EQ("Hi", ttf->getString());
    EXPECT_EQ(TextHAlignment::RIGHT, ttf->getHorizontalAlignment());
    EXPECT_EQ(TextVAlignment::CENTER, ttf->getVerticalAlignment());
    EXPECT_PRED2(sameSize, Size(50, 0), ttf->getDimensions());
    EXPECT_EQ(250, ttf->getOpacity());
}

TEST_F(LoadersClassTest, NineSliceSprite) {
    auto* sprite = loadClass<ui::Scale9Sprite>("scale9.tsbi");
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(Vec2::ZERO, sprite->getAnchorPoint());
    EXPECT_PRED2(sameSize, Size(40, 30), sprite->getPreferredSize());
    EXPECT_PRED2(sameSize, Size(40, 30), sprite->getContentSize()) << "contentSize is ignored";
    // Four different values, 2, 3, 4 and 5, make a mix-up between any two sides visible.
    EXPECT_FLOAT_EQ(2, sprite->getInsetLeft());
    EXPECT_FLOAT_EQ(3, sprite->getInsetTop());
    EXPECT_FLOAT_EQ(4, sprite->getInsetRight());
    EXPECT_FLOAT_EQ(5, sprite->getInsetBottom());
    EXPECT_EQ(Color3B(5, 6, 7), sprite->getColor());
    EXPECT_EQ(60, sprite->getOpacity());
}

TEST_F(LoadersClassTest, ScrollViewWithAnEmbeddedContainer) {
    auto* view = loadClass<extension::ScrollView>("scroll-view.tsbi");
    ASSERT_NE(nullptr, view);
    EXPECT_PRED2(sameSize, Size(60, 40), view->getViewSize());
    EXPECT_FALSE(view->isClippingToBounds());
    EXPECT_FALSE(view->isBounceable());
    EXPECT_EQ(extension::ScrollView::Direction::VERTICAL, view->getDirection());
    EXPECT_FLOAT_EQ(0.5f, view->getScaleX());
    // The view's container is the embedded file's root itself, a LayerColor, and not the
    // placeholder node that named the file.
    auto* container = dynamic_cast<LayerColor*>(view->getContainer());
    ASSERT_NE(nullptr, container);
    EXPECT_EQ(Color3B(0, 0, 255), container->getColor());
    // A sub-file on the document root has no parent: its container is the root's (64 x 48).
    EXPECT_PRED2(sameSize, Size(32, 24), container->getContentSize());
}

// A menu that resolves its own item callbacks, registered before the defaults.
class LoadersTestMenu : public Menu, public TSBSelectorResolver {
public:
    static LoadersTestMenu* create() {
        auto* menu = new LoadersTestMenu();
        // The menu starts with an empty item list, because its items are added later as children
        // read from the file.
        menu->initWithArray(Vector<MenuItem*>());
        return autoreleased(menu);
    }
    TSBMenuHandler resolveMenuItemSelector(Ref*, const char* name) override {
        // The cast turns a pointer to a LoadersTestMenu method into the general handler type, so
        // it may only be called on an object that really is a LoadersTestMenu. Other names give
        // null, which means no callback.
        return std::string(name) == "onPlay" ? static_cast<TSBMenuHandler>(&LoadersTestMenu::onPlay) : nullptr;
    }
    TSBControlHandler resolveControlSelector(Ref*, const char*) override { return nullptr; }
    void onPlay(Ref* sender) { pressed.push_back(sender); }
    std::vector<Ref*> pressed;
};

class LoadersTestMenuLoader : public MenuLoader {
public:
    static LoadersTestMenuLoader* create() { return autoreleased(new LoadersTestMenuLoader()); }
protected:
    Node* newNode(Node*, TSBReader*) override {
        Menu* menu = LoadersTestMenu::create();
        // This override replaces MenuLoader's own newNode, so the zero size the test expects is
        // set here explicitly.
        menu->setContentSize(Size::ZERO);
        return menu;
    }
};

TEST_F(LoadersClassTest, MenuAndItemWithItsCallback) {
    NodeLoaderLibrary* library = NodeLoaderLibrary::library();
    library->registerLoader("TSMenu", LoadersTestMenuLoader::create());
    library->registerDefaultLoaders();
    TSBReader* r = autoreleased(new TSBReader(library));
    // No owner is passed, so the only object that can resolve "onPlay" is the menu, which is also
    // the document root.
    auto* menu = dynamic_cast<LoadersTestMenu*>(r->loadNodeGraphFromFile("classes/menu.tsbi", nullptr, Size(64, 48)));
    ASSERT_NE(nullptr, menu);
    EXPECT_PRED2(sameSize, Size::ZERO, menu->getContentSize());
    EXPECT_FALSE(menu->isTouchEnabled());
    ASSERT_EQ(1, menu->getChildrenCount());
    auto* item = dynamic_cast<MenuItemImage*>(menu->getChildren().at(0));
    ASSERT_NE(nullptr, item);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_NE(nullptr, item->getNormalImage());
    EXPECT_NE(nullptr, item->getSelectedImage());
    EXPECT_EQ(nullptr, item->getDisabledImage()) << "a missing frame is skipped";
    // The file leaves the item disabled, as checked above, so it is enabled before being
    // activated. One entry in the list, equal to the item, then shows that the callback ran once,
    // on the right target and with the item as sender.
    item->setEnabled(true);
    item->activate();
    ASSERT_EQ(1u, menu->pressed.size());
    EXPECT_EQ(item, menu->pressed[0]);
}

// An owner that resolves control callbacks and takes outlets.
class LoadersTestOwner : public Ref, public TSBSelectorResolver, public TSBMemberVariableAssigner {
public:
    TSBMenuHandler resolveMenuItemSelector(Ref*, const char*) override { return nullptr; }
    TSBControlHandler resolveControlSelector(Ref*, const char* name) override {
        // As with the menu, the converted method pointer is valid only for calls on this class,
        // and a name other than "onPress" resolves to null.
        return std::string(name) == "onPress" ? static_cast<TSBControlHandler>(&LoadersTestOwner::onPress) : nullptr;
    }
    bool assignMemberVariable(Ref*, const char* memberName, Node* node) override {
        outlets[memberName] = node;
        return true;
    }
    void onPress(Ref* sender, int event) { presses.emplace_back(sender, event); }
    std::vector<std::pair<Ref*, int>> presses;
    std::map<std::string, Node*> outlets;
};

TEST_F(LoadersClassTest, ControlButton) {
    auto& owner = *autoreleased(new LoadersTestOwner());  // the reader retains its owner
    LogCapture logs;
    auto* button = dynamic_cast<extension::ControlButton*>(load("classes/control-button.tsbi", &owner));
    ASSERT_NE(nullptr, button);
    using State = extension::Control::State;
    // Each state has a title of its own, so a value stored under the wrong state, or one title
    // used for all of them, would show.
    EXPECT_EQ("Play", button->getTitleForState(State::NORMAL));
    EXPECT_EQ("Down", button->getTitleForState(State::HIGHLIGHTED));
    EXPECT_EQ("Off", button->getTitleForState(State::DISABLED));
    EXPECT_EQ("DejaVu Sans", button->getTitleTTFForState(State::NORMAL));
    EXPECT_FLOAT_EQ(14, button->getTitleTTFSizeForState(State::NORMAL));
    EXPECT_EQ(Color3B(255, 0, 0), button->getTitleColorForState(State::HIGHLIGHTED));
    EXPECT_NE(nullptr, button->getBackgroundSpriteForState(State::NORMAL));
    EXPECT_EQ(Vec2(0.5f, 0.5f), button->getLabelAnchorPoint());
    EXPECT_PRED2(sameSize, Size(80, 30), button->getPreferredSize());
    EXPECT_FALSE(button->getZoomOnTouchDown());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->isSelected());
    EXPECT_FALSE(logs.contains("note")) << "another string property is a custom property";
    // The event is sent by hand in place of a touch. The handler must run exactly once and receive
    // the button and the same event value, 32, that was sent.
    button->sendActionsForControlEvents(32);
    ASSERT_EQ(1u, owner.presses.size());
    EXPECT_EQ(button, owner.presses[0].first);
    EXPECT_EQ(32, owner.presses[0].second);
}

TEST_F(LoadersClassTest, ParticleSystem) {
    auto* p = loadClass<ParticleSystemQuad>("particles.tsbi");
    ASSERT_NE(nullptr, p);
    // Gravity, speed and rotation per second are read back below although the emitter is in RADIUS
    // mode, so storing these values must not depend on the mode or on the order in which the file
    // lists them.
    EXPECT_EQ(ParticleSystem::Mode::RADIUS, p->getEmitterMode());
    EXPECT_EQ(Vec2(3, 4), p->getPosVar());
    EXPECT_EQ(Vec2(0, -10), p->getGravity());
    EXPECT_FLOAT_EQ(20, p->getEmissionRate());
    EXPECT_FLOAT_EQ(-1, p->getDuration());
    EXPECT_EQ(50, p->getTotalParticles());
    EXPECT_FLOAT_EQ(2, p->getLife());
    EXPECT_FLOAT_EQ(0.5f, p->getLifeVar());
    EXPECT_FLOAT_EQ(8, p->getStartSize());
    EXPECT_FLOAT_EQ(20, p->getEndSpin());
    EXPECT_FLOAT_EQ(4, p->getEndSpinVar());
    EXPECT_FLOAT_EQ(30, p->getSpeed());
    EXPECT_FLOAT_EQ(6, p->getSpeedVar());
    EXPECT_FLOAT_EQ(12, p->getRotatePerSecond());
    EXPECT_FLOAT_EQ(0.5f, p->getStartColor().g);
    EXPECT_FLOAT_EQ(0.5f, p->getStartColorVar().b);
    EXPECT_FLOAT_EQ(0.5f, p->getEndColor().a);
    ASSERT_NE(nullptr, p->getTexture());
    EXPECT_TRUE(p->isBlendAdditive()) << "a texture property makes the blending additive";

    // The second file shows that the additive blending depends on the image having been found. The
    // load itself still succeeds and the system keeps its former blending.
    auto* missing = loadClass<ParticleSystemQuad>("particles-missing-texture.tsbi");
    ASSERT_NE(nullptr, missing);
    EXPECT_FALSE(missing->isBlendAdditive()) << "a missing image changes neither texture nor blending";
    EXPECT_EQ(771u, missing->getBlendFunc().dst);
}

TEST_F(LoadersTest, AnEmbeddedFileReplacesItsPlaceholder) {
    LogCapture logs;
    Node* root = load("embed-outer.tsbi");
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(1, root->getChildrenCount());
    Node* embedded = root->getChildren().at(0);
    EXPECT_EQ(nullptr, dynamic_cast<TSBFile*>(embedded));
    EXPECT_PRED2(sameSize, Size(20, 10), embedded->getContentSize()) << "the embedded root keeps its own size";
    // Position, rotation, scale, tag and visibility come from the placeholder's record in the
    // outer file, while size and children come from the embedded document. The swap has to carry
    // the first group over, or the embedded part would appear at its own default place.
    EXPECT_EQ(Vec2(40, 8), embedded->getPosition());
    EXPECT_FLOAT_EQ(30, embedded->getRotation());
    EXPECT_FLOAT_EQ(2, embedded->getScaleX());
    EXPECT_FLOAT_EQ(0.5f, embedded->getScaleY());
    EXPECT_EQ(5, embedded->getTag());
    EXPECT_TRUE(embedded->isVisible());
    EXPECT_EQ(Vec2(0.25f, 0.75f), embedded->getAnchorPoint()) << "an extra property its root declared";
    EXPECT_FLOAT_EQ(0, embedded->getSkewX()) << "an extra property it did not declare";
    // The embedded child's relative position is against its own parent, the embedded root.
    ASSERT_EQ(1, embedded->getChildrenCount());
    EXPECT_EQ(Vec2(20, 10), embedded->getChildren().at(0)->getPosition());
    // Both document roots carry their managers; the name lists are cleared.
    EXPECT_NE(nullptr, dynamic_cast<TSBAnimationManager*>(embedded->getUserObject()));
    // The embedded document keeps an animation manager separate from the outer one, so the
    // reader's collection holds two: one for each document root.
    EXPECT_NE(reader()->getAnimationManager(), embedded->getUserObject());
    ASSERT_TRUE(reader()->getAnimationManagers());
    EXPECT_EQ(2, reader()->getAnimationManagers()->size());
}

TEST_F(LoadersTest, AnEmbeddedFileThatCannotBeReadLeavesAnEmptyPlaceholder) {
    for (const char* file : {"embed-missing.tsbi", "embed-dotted.tsbi"}) {
        // The reader and the capture are both new for each file, so the message from the first
        // cannot satisfy the check for the second. In both cases the outer load succeeds, since an
        // embedded file that is not found costs only its own node.
        _reader = nullptr;
        LogCapture logs;
        Node* root = load(file);
        ASSERT_NE(nullptr, root) << file;
        ASSERT_EQ(1, root->getChildrenCount());
        auto* placeholder = dynamic_cast<TSBFile*>(root->getChildren().at(0));
        ASSERT_NE(nullptr, placeholder) << file;
        EXPECT_EQ(0, placeholder->getChildrenCount());
        EXPECT_TRUE(logs.contains("cannot be read; its node stays empty")) << file;
    }
    // The last dot of the whole name counts: "sub.dir/embed-inner" looks for "sub.tsbi".
}

TEST_F(LoadersTest, AnOutletOfKindOneGoesToTheDocumentRoot) {
    NodeLoaderLibrary* library = NodeLoaderLibrary::library();
    // The outer root has to be an assigner itself, because it is the object this kind of outlet is
    // delivered to.
    library->registerLoader("TSNode", LoadersTestAssignerLoader::create());
    library->registerDefaultLoaders();
    auto& owner = *autoreleased(new LoadersTestOwner());  // the reader retains its owner
    TSBReader* r = autoreleased(new TSBReader(library));
    auto* root = dynamic_cast<LoadersTestAssigner*>(r->loadNodeGraphFromFile("embed-outer.tsbi", &owner, Size(64, 48)));
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(1u, root->outlets.count("embedded"));
    EXPECT_EQ(root->getChildren().at(0), root->outlets["embedded"]) << "the embedded root, not its placeholder";
    // The owner could take outlets as well, so its empty map proves that the outlet went to the
    // root alone.
    EXPECT_TRUE(owner.outlets.empty());
}

class LoadersTestListener : public NodeLoaderListener {
public:
    // Entries are kept in the order of the calls, which is what the test below compares: inner
    // child, embedded root, outer root.
    void nodeLoaded(Node* node, NodeLoader* loader) override { loaded.emplace_back(node, loader); }
    std::vector<std::pair<Node*, NodeLoader*>> loaded;
};

TEST_F(LoadersTest, TheListenerHearsEveryNodeAfterItsChildrenButNotAnEmbeddedRoot) {
    LoadersTestListener listener;
    TSBReader* r = autoreleased(new TSBReader(NodeLoaderLibrary::getInstance(), nullptr, nullptr, &listener));
    Node* root = r->loadNodeGraphFromFile("embed-outer.tsbi", nullptr, Size(64, 48));
    ASSERT_NE(nullptr, root);
    // The embedded file's own two nodes (its reader copies the listener), then the outer root;
    // the record the embedded root replaced is not reported.
    ASSERT_EQ(3u, listener.loaded.size());
    EXPECT_EQ(root->getChildren().at(0)->getChildren().at(0), listener.loaded[0].first);
    EXPECT_EQ(root->getChildren().at(0), listener.loaded[1].first);
    EXPECT_EQ(root, listener.loaded[2].first);
    EXPECT_EQ(NodeLoaderLibrary::getInstance()->getLoader("TSNode"), listener.loaded[2].second);
}

TEST_F(LoadersTest, MovingAnimationsHandsTracksBaseValuesAndObjectsOver) {
    auto* manager = TSBAnimationManager::create();
    Node* from = Node::create();
    Node* to = Node::create();
    TSBAnimationManager::SequenceTracks tracks;
    // Index 0 is the sequence and "rotation" the property within it; one empty track is enough for
    // hasTracks to tell the two nodes apart.
    tracks[0].insert("rotation", TSBSequenceProperty::create());
    manager->addNodeTracks(from, tracks);
    manager->setBaseValue(Value(12.0f), from, "rotation");
    Ref* frame = Node::create();
    manager->setObject(frame, from, "displayFrame");
    // The count is taken after setObject, so it already includes whatever the manager holds. If it
    // is the same after the move, the reference was handed over, with neither an extra retain nor
    // a lost one.
    unsigned references = frame->getReferenceCount();
    manager->moveAnimationsFromNode(from, to);
    EXPECT_FALSE(manager->hasTracks(from));
    EXPECT_TRUE(manager->hasTracks(to));
    EXPECT_TRUE(manager->getBaseValue(from, "rotation").isNull());
    EXPECT_FLOAT_EQ(12, manager->getBaseValue(to, "rotation").asFloat());
    EXPECT_EQ(nullptr, manager->findObject(from, "displayFrame"));
    EXPECT_EQ(frame, manager->findObject(to, "displayFrame"));
    EXPECT_EQ(references, frame->getReferenceCount()) << "moved without an extra retain";
}

} // namespace
} // namespace testing
} // namespace tessera
