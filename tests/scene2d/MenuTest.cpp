/*
 * Drives menus and their items as a finger would and checks what they report. The touch tests
 * build one scene with two logging items over a listening node, send touches through the
 * dispatcher and compare one log, so that the order of events counts too. The later tests mostly
 * use items without a scene: label, font, sprite and image items, toggles, and layouts whose
 * expected positions follow from item sizes and gaps. Script engine and default font are shared by
 * the whole process, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessera/scene2d/TSActionManager.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/core/TSValue.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/text/TSMenu.h"
#include "tessera/text/TSMenuItem.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/text/TSLabel.h"
#include "tessera/text/TSLabelAtlas.h"

#include "support/LogCapture.h"
#include "support/RecordingScriptEngine.h"
#include "support/SceneFrame.h"
#include "support/TouchLog.h"

using namespace tessera;

namespace {

using tessera::testing::LogCapture;
using Log = std::vector<std::string>;

// An item that logs "<name>:selected", ":unselected" and ":activate".
class ProbeItem : public MenuItem {
public:
    // The callback captures the name by value but the log by pointer, so the log must outlive any
    // use of the item.
    static ProbeItem* make(const std::string& name, Log* log, float size = 20) {
        auto* item = new ProbeItem(name, log);
        item->initWithCallback([log, name](Ref*) { log->push_back(name + ":callback"); });
        item->setContentSize(Size(size, size));
        item->autorelease();
        return item;
    }
    void selected() override {
        _log->push_back(_name + ":selected");
        MenuItem::selected();
    }
    void unselected() override {
        _log->push_back(_name + ":unselected");
        MenuItem::unselected();
    }
    // Logged ahead of the base call, which runs the callback, so an activation reads "activate"
    // and then "callback". The line is logged even when the item is disabled.
    void activate() override {
        _log->push_back(_name + ":activate");
        MenuItem::activate();
    }

private:
    ProbeItem(const std::string& name, Log* log) : _name(name), _log(log) {}
    std::string _name;
    Log* _log;
};

class MenuTest : public tessera::testing::SceneFrame {
protected:
    void TearDown() override {
        // These are process-wide settings: an engine or a font left behind by one test would
        // change the result of the next. 32 and "Marker Felt" are the defaults that the font item
        // test expects.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        MenuItemFont::setFontName("Marker Felt");
        MenuItemFont::setFontSize(32);
        SceneFrame::TearDown();
    }

    // Items A at (-16, 0) and B at (16, 0) around the window's centre, 20 points wide,
    // in a menu over a full-window node whose listener logs and claims what reaches it.
    void buildScene() {
        _a = ProbeItem::make("A", &_log);
        _b = ProbeItem::make("B", &_log);
        _a->setPosition(-16, 0);
        _b->setPosition(16, 0);
        _menu = Menu::create(_a, _b, nullptr);
        _scene = Scene::create();
        _parent = Node::create();
        Node* below = Node::create();
        // The lower z order puts this node behind the menu, so its listener hears a touch only
        // when the menu has not claimed it.
        _scene->addChild(below, -1);
        _scene->addChild(_parent);
        _parent->addChild(_menu);
        dispatcher()->addEventListenerWithSceneGraphPriority(
            tessera::testing::makeTouchLogger(_log, "below", true, true), below);
        runOneFrame(_scene);
    }

    EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    // (x, y) in GL coordinates of the window.
    void touch(EventTouch::EventCode code, float x, float y, int id = 0) {
        // Each of the two fingers has its own Touch, reused from BEGAN to ENDED, so the second
        // does not overwrite the position of the first.
        Touch* t = id == 0 ? &_touch : &_otherTouch;
        // Touches count y downwards from the top edge while the tests count it upwards, hence the
        // flip.
        t->setTouchInfo(id, x, kHeight - y);
        tessera::testing::dispatchTouches(dispatcher(), code, {t});
    }

    // The items are centred at 32 - 16 = 16 and 32 + 16 = 48 and are 20 wide, so A covers x from 6
    // to 26 and B from 38 to 58, both with y from 14 to 34.
    static constexpr float kOnA = 16;
    static constexpr float kOnB = 48;
    static constexpr float kMidY = 24;

    Log _log;
    Touch _touch;
    Touch _otherTouch;
    ProbeItem* _a = nullptr;
    ProbeItem* _b = nullptr;
    Menu* _menu = nullptr;
    Node* _parent = nullptr;
    Scene* _scene = nullptr;
};

TEST_F(MenuTest, SlidingToAnotherItemActivatesOnlyThatOne) {
    buildScene();
    touch(EventTouch::EventCode::BEGAN, kOnA, kMidY);
    EXPECT_EQ(_menu->getState(), Menu::State::TRACKING_TOUCH);
    touch(EventTouch::EventCode::MOVED, kOnA + 2, kMidY);  // still on A: no change
    touch(EventTouch::EventCode::MOVED, kOnB, kMidY);
    touch(EventTouch::EventCode::ENDED, kOnB, kMidY);
    // The release unselects B before activating it, so the callback runs when the item is no
    // longer selected. A was unselected by the move and gets no activation.
    EXPECT_EQ(_log, (Log{"A:selected", "A:unselected", "B:selected", "B:unselected", "B:activate", "B:callback"}));
    EXPECT_EQ(_menu->getState(), Menu::State::WAITING);
}

TEST_F(MenuTest, SlidingOffEveryItemActivatesNothing) {
    buildScene();
    touch(EventTouch::EventCode::BEGAN, kOnA, kMidY);
    // y = 2 is under the items, whose lower edge is at 14. The menu claimed the finger at BEGAN,
    // so the move and the end still reach it and not the node below.
    touch(EventTouch::EventCode::MOVED, kOnA, 2);
    touch(EventTouch::EventCode::ENDED, kOnA, 2);
    EXPECT_EQ(_log, (Log{"A:selected", "A:unselected"}));
}

TEST_F(MenuTest, NoTouchFindsNoItem) {
    buildScene();
    EXPECT_EQ(_menu->getItemForTouch(nullptr, _scene->getDefaultCamera()), nullptr);
    // A move without a touch leaves nothing selected, and the next touch works.
    _menu->onTouchMoved(nullptr, nullptr);
    touch(EventTouch::EventCode::BEGAN, kOnA, kMidY);
    touch(EventTouch::EventCode::ENDED, kOnA, kMidY);
    EXPECT_EQ(_log, (Log{"A:selected", "A:unselected", "A:activate", "A:callback"}));
}

TEST_F(MenuTest, TouchOutsideItemsIsLeftToWhatIsBehind) {
    buildScene();
    touch(EventTouch::EventCode::BEGAN, 32, 2);
    touch(EventTouch::EventCode::ENDED, 32, 2);
    EXPECT_EQ(_log, (Log{"below:began", "below:ended"}));
}

TEST_F(MenuTest, MenuClaimsNothingWhenItOrItsItemCannotTakeTouches) {
    struct Case {
        const char* name;
        void (*setUp)(MenuItem* a, Menu* menu, Node* parent);
    };
    const Case cases[] = {
        {"disabled item", [](MenuItem* a, Menu*, Node*) { a->setEnabled(false); }},
        {"invisible item", [](MenuItem* a, Menu*, Node*) { a->setVisible(false); }},
        {"disabled menu", [](MenuItem*, Menu* menu, Node*) { menu->setEnabled(false); }},
        {"invisible menu", [](MenuItem*, Menu* menu, Node*) { menu->setVisible(false); }},
        {"invisible parent", [](MenuItem*, Menu*, Node* parent) { parent->setVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture serves the five cases, so the log is emptied and the scene rebuilt;
        // otherwise a node disabled by one case would affect the next.
        _log.clear();
        buildScene();
        c.setUp(_a, _menu, _parent);
        touch(EventTouch::EventCode::BEGAN, kOnA, kMidY);
        touch(EventTouch::EventCode::ENDED, kOnA, kMidY);
        EXPECT_EQ(_log, (Log{"below:began", "below:ended"}));
        EXPECT_FALSE(_a->isSelected());
    }
}

TEST_F(MenuTest, FollowsOneFingerOnly) {
    buildScene();
    touch(EventTouch::EventCode::BEGAN, kOnA, kMidY);
    // The menu is tracking finger 0, so it does not claim finger 1, although that lands on B, and
    // the node below gets it.
    touch(EventTouch::EventCode::BEGAN, kOnB, kMidY, 1);
    EXPECT_EQ(_log, (Log{"A:selected", "below:began"}));
}

TEST_F(MenuTest, RemovingTheSelectedItemLeavesNothingToActivate) {
    buildScene();
    touch(EventTouch::EventCode::BEGAN, kOnA, kMidY);
    _menu->removeChild(_a, true);
    EXPECT_EQ(_menu->getSelectedItem(), nullptr);
    // The selection is dropped, but the finger is still down and the menu keeps tracking it until
    // ENDED, which then finds no item to activate. The removed item gets no unselect either.
    EXPECT_EQ(_menu->getState(), Menu::State::TRACKING_TOUCH);
    touch(EventTouch::EventCode::ENDED, kOnA, kMidY);
    EXPECT_EQ(_log, (Log{"A:selected"}));
    EXPECT_EQ(_menu->getState(), Menu::State::WAITING);
}

TEST_F(MenuTest, CancelAndExitUnselectWithoutActivating) {
    buildScene();
    touch(EventTouch::EventCode::BEGAN, kOnA, kMidY);
    touch(EventTouch::EventCode::CANCELLED, kOnA, kMidY);
    EXPECT_EQ(_menu->getState(), Menu::State::WAITING);

    touch(EventTouch::EventCode::BEGAN, kOnB, kMidY);
    _menu->retain();
    _menu->removeFromParent();  // onExit while tracking
    EXPECT_EQ(_menu->getState(), Menu::State::WAITING);
    EXPECT_EQ(_menu->getSelectedItem(), nullptr);
    _menu->release();
    EXPECT_EQ(_log, (Log{"A:selected", "A:unselected", "B:selected", "B:unselected"}));
}

TEST_F(MenuTest, CallbackMayTakeTheMenuOffTheScene) {
    buildScene();
    // Replaces the probe's own callback, so no "B:callback" is logged. It removes the menu while
    // the menu is still handling the ENDED touch.
    _b->setCallback([this](Ref*) { _parent->removeAllChildren(); });
    touch(EventTouch::EventCode::BEGAN, kOnB, kMidY);
    touch(EventTouch::EventCode::ENDED, kOnB, kMidY);
    EXPECT_EQ(_parent->getChildrenCount(), 0);
    // Leaving the scene mid-touch unselects once more; the menu outlives the call.
    EXPECT_EQ(_log, (Log{"B:selected", "B:unselected", "B:activate", "B:unselected"}));
}

class ClickRecorder : public tessera::testing::RecordingScriptEngine {
public:
    int sendEvent(ScriptEvent* evt) override {
        if (evt->type == kMenuClickedEvent) clicked.push_back(static_cast<ObjectEventData*>(evt->data)->nativeObject);
        return 0;
    }
    std::vector<void*> clicked;
};

TEST_F(MenuTest, ActivationSendsTheClickToScriptsAndTheCallback) {
    auto* engine = new ClickRecorder();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Ref* sender = nullptr;
    MenuItem* item = MenuItem::create([&sender](Ref* s) { sender = s; });
    item->activate();
    EXPECT_EQ(sender, item);
    EXPECT_EQ(engine->clicked, (std::vector<void*>{item}));

    item->setEnabled(false);
    item->activate();
    EXPECT_EQ(engine->clicked.size(), 1u);
}

TEST_F(MenuTest, DescriptionsAndItemRectangle) {
    Menu* menu = Menu::create();
    menu->setTag(4);
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = 4>");
    MenuItem* item = MenuItem::create();
    item->setTag(9);
    EXPECT_EQ(item->getDescription(), "<MenuItem | tag = 9>");
    item->setContentSize(Size(10, 6));
    item->setPosition(100, 50);
    // The position is the item's centre: 100 - 10 / 2 = 95 and 50 - 6 / 2 = 47.
    EXPECT_TRUE(item->rect().equals(Rect(95, 47, 10, 6)));
}

// --- label items -------------------------------------------------------------------

TEST_F(MenuTest, LabelItemZoomsFromItsBaseScale) {
    Node* text = Node::create();
    text->setContentSize(Size(30, 10));
    MenuItemLabel* item = MenuItemLabel::create(text);
    EXPECT_TRUE(item->getContentSize().equals(Size(30, 10)));
    EXPECT_EQ(text->getAnchorPoint(), Vec2(0, 0));
    Scene* scene = Scene::create();
    scene->addChild(Menu::create(item, nullptr));
    runOneFrame(scene);
    ActionManager* actions = Director::getInstance()->getActionManager();
    auto run = [actions](float seconds) {
        // An action's first step only starts its clock. The zero update uses that step up, so the
        // second one advances the action by the full time.
        actions->update(0);
        actions->update(seconds);
    };

    item->selected();
    ASSERT_NE(item->getActionByTag(MenuItemLabel::kZoomActionTag), nullptr);
    run(0.1f);
    EXPECT_FLOAT_EQ(item->getScale(), 1.2f);

    item->unselected();
    run(0.05f);  // half-way back
    // The way back is from 1.2 to 1.0 in 0.1 seconds, so 0.05 seconds leave 1.1. Scaling from
    // there by 1.2 would give 1.32 below instead of 1.2.
    EXPECT_NEAR(item->getScale(), 1.1f, 1e-4f);
    item->selected();  // towards 1.2 × the base scale, not × the current one
    run(0.1f);
    EXPECT_FLOAT_EQ(item->getScale(), 1.2f);

    item->activate();
    // Activation restores the base scale at once and stops the zoom, so no running action can
    // enlarge the item again afterwards.
    EXPECT_FLOAT_EQ(item->getScale(), 1.0f);
    EXPECT_EQ(item->getNumberOfRunningActions(), 0);
}

TEST_F(MenuTest, LabelItemGreysOutWhileDisabled) {
    MenuItemLabel* item = MenuItemLabel::create(Node::create());
    item->setColor(Color3B(10, 200, 30));
    item->setEnabled(false);
    // The grey replaces the item's own colour, which is backed up when the item goes from enabled
    // to disabled. A backup on the second call would store the grey and lose (10, 200, 30).
    EXPECT_EQ(item->getColor(), Color3B(126, 126, 126));
    item->setEnabled(false);  // no change: the backup keeps the real colour
    item->setEnabled(true);
    EXPECT_EQ(item->getColor(), Color3B(10, 200, 30));

    item->setEnabled(false);
    item->selected();
    EXPECT_FALSE(item->isSelected()) << "a disabled item is never selected";
}

TEST_F(MenuTest, LabelItemTextNeedsALabel) {
    MenuItemLabel* item = MenuItemLabel::create(Node::create());
    LogCapture log;
    item->setString("nothing to show it");
    EXPECT_TRUE(log.contains("cannot show text"));
}

TEST_F(MenuTest, FontItemUsesTheDefaultsAndFollowsSizeChanges) {
    EXPECT_EQ(MenuItemFont::getFontName(), "Marker Felt");
    EXPECT_EQ(MenuItemFont::getFontSize(), 32);
    MenuItemFont* item = MenuItemFont::create("Play");
    auto* label = dynamic_cast<Label*>(item->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Play");
    EXPECT_EQ(label->getSystemFontName(), "Marker Felt");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 32);
    const Size big = item->getContentSize();
    ASSERT_GT(big.height, 0);
    EXPECT_TRUE(big.equals(label->getContentSize()));

    // A new font size changes the label, and the item must take over its new size, or the touch
    // area would no longer fit the text.
    item->setFontSizeObj(12);
    EXPECT_EQ(item->getFontSizeObj(), 12);
    EXPECT_LT(item->getContentSize().height, big.height);
    EXPECT_TRUE(item->getContentSize().equals(label->getContentSize()));

    item->setString("Play again");
    EXPECT_GT(item->getContentSize().width, 0);
    EXPECT_TRUE(item->getContentSize().equals(label->getContentSize()));

    MenuItemFont::setFontSize(20);
    MenuItemFont::setFontName("Sans");
    MenuItemFont* other = MenuItemFont::create("Quit");
    EXPECT_EQ(other->getFontSizeObj(), 20);
    EXPECT_EQ(other->getFontNameObj(), "Sans");
}

TEST_F(MenuTest, FontItemWithAReplacedLabelRefusesFontChanges) {
    MenuItemFont* item = MenuItemFont::create("Play");
    item->setLabel(Node::create());
    LogCapture log;
    item->setFontSizeObj(10);
    item->setFontNameObj("Sans");
    EXPECT_EQ(log.all().size(), 2u);
    EXPECT_EQ(item->getFontSizeObj(), 32);
}

TEST_F(MenuTest, LabelDrawsItsText) {
    Label* label = Label::createWithSystemFont("MMMM", "Sans", 24);
    label->setPosition(kWidth / 2, kHeight / 2);
    Scene* scene = Scene::create();
    scene->addChild(label);
    runOneFrame(scene);
    int lit = 0;
    for (int x = 0; x < kWidth; ++x) {
        // Counts the pixels whose first channel is over half. The threshold of 20 is low because
        // the glyph shapes depend on the font that the system offers.
        for (int y = 0; y < kHeight; ++y) lit += pixel(x, y)[0] > 128 ? 1 : 0;
    }
    EXPECT_GT(lit, 20) << "white text on the black clear colour";
}

TEST_F(MenuTest, AtlasFontItemShowsOneCellPerCharacter) {
    MenuItemAtlasFont* item =
        MenuItemAtlasFont::create("0123", std::string(TESSERA_TEST_FIXTURES) + "/sprites/quadrants.png", 8, 8, '0');
    auto* label = dynamic_cast<LabelAtlas*>(item->getLabel());
    ASSERT_NE(label, nullptr);
    // Cells are 8 wide and 8 high, so four characters give 4 × 8 = 32 by 8 and two give 16 by 8.
    // The size must follow the text in setString().
    EXPECT_TRUE(item->getContentSize().equals(Size(32, 8)));
    EXPECT_EQ(label->getQuadsToDraw(), 4);
    item->setString("01");
    EXPECT_EQ(label->getString(), "01");
    EXPECT_TRUE(item->getContentSize().equals(Size(16, 8)));
}

// --- sprite and image items --------------------------------------------------------

Node* imageOfSize(float w, float h) {
    Node* node = Node::create();
    node->setContentSize(Size(w, h));
    return node;
}

TEST_F(MenuTest, SpriteItemShowsTheImageOfItsState) {
    struct Expect {
        bool normal, selected, disabled;
    };
    Node* normal = imageOfSize(30, 20);
    Node* selected = imageOfSize(30, 20);
    Node* disabled = imageOfSize(30, 20);
    MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled);
    EXPECT_TRUE(item->getContentSize().equals(Size(30, 20)));
    auto check = [&](const Expect& e) {
        EXPECT_EQ(normal->isVisible(), e.normal);
        EXPECT_EQ(selected->isVisible(), e.selected);
        EXPECT_EQ(disabled->isVisible(), e.disabled);
    };
    check({true, false, false});
    item->selected();
    check({false, true, false});
    item->unselected();
    check({true, false, false});
    item->setEnabled(false);
    check({false, false, true});
    item->setEnabled(true);
    check({true, false, false});

    // Without a selected image the normal one stays up while selected.
    MenuItemSprite* plain = MenuItemSprite::create(imageOfSize(5, 5), nullptr);
    plain->selected();
    EXPECT_TRUE(plain->getNormalImage()->isVisible());
    plain->setEnabled(false);  // no disabled image: the normal image shows
    EXPECT_TRUE(plain->getNormalImage()->isVisible());
}

TEST_F(MenuTest, SpriteItemImageReplacement) {
    Node* normal = imageOfSize(30, 20);
    MenuItemSprite* item = MenuItemSprite::create(normal, imageOfSize(30, 20));
    const ssize_t children = item->getChildrenCount();
    item->setNormalImage(normal);
    EXPECT_EQ(item->getChildrenCount(), children) << "re-setting the same node changes nothing";
    item->setSelectedImage(normal);
    // A node has one parent and one visibility flag, so sharing it between two roles would ask for
    // it to be shown and hidden at once. The item refuses and the count stays.
    EXPECT_EQ(item->getChildrenCount(), children) << "the normal image cannot take another role";

    Node* bigger = imageOfSize(40, 40);
    item->setNormalImage(bigger);
    // The replaced image can still be read here because create() left it in the autorelease pool,
    // which is not cleared during the test.
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_EQ(bigger->getParent(), item);
    EXPECT_EQ(bigger->getAnchorPoint(), Vec2(0, 0));
    EXPECT_TRUE(item->getContentSize().equals(Size(40, 40)));

    item->setNormalImage(nullptr);  // the size stays
    EXPECT_EQ(item->getNormalImage(), nullptr);
    EXPECT_TRUE(item->getContentSize().equals(Size(40, 40)));
}

TEST_F(MenuTest, ImageItemLoadsItsImagesFromFiles) {
    const std::string dir = std::string(TESSERA_TEST_FIXTURES) + "/sprites/";
    MenuItemImage* item = MenuItemImage::create(dir + "quadrants.png", dir + "half_clear.png");
    ASSERT_NE(item->getNormalImage(), nullptr);
    ASSERT_NE(item->getSelectedImage(), nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_TRUE(item->getContentSize().equals(Size(16, 16)));
    EXPECT_NE(dynamic_cast<Sprite*>(item->getNormalImage()), nullptr);

    MenuItemImage* empty = MenuItemImage::create();
    EXPECT_EQ(empty->getNormalImage(), nullptr);
    EXPECT_TRUE(empty->isEnabled());
}

// --- toggles -----------------------------------------------------------------------

TEST_F(MenuTest, ToggleCyclesThroughItsSubItems) {
    Log log;
    Vector<MenuItem*> items;
    for (const char* name : {"0", "1", "2"}) items.pushBack(ProbeItem::make(name, &log, 10));
    int fired = 0;
    MenuItemToggle* toggle = MenuItemToggle::createWithCallback([&fired](Ref*) { ++fired; }, items);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getSelectedItem(), items.at(0));
    EXPECT_EQ(items.at(0)->getParent(), toggle);
    EXPECT_EQ(items.at(0)->getPosition(), Vec2(5, 5));

    std::vector<unsigned int> shown;
    for (int i = 0; i < 3; ++i) {
        // Each activation steps to (index + 1) modulo 3, giving 1, 2 and then 0 again, and fires
        // the toggle's callback once. The shown item takes the place of the one before, so the
        // toggle keeps a single child.
        toggle->activate();
        shown.push_back(toggle->getSelectedIndex());
        EXPECT_EQ(toggle->getChildrenCount(), 1);
    }
    EXPECT_EQ(shown, (std::vector<unsigned int>{1, 2, 0}));
    EXPECT_EQ(fired, 3);

    toggle->selected();
    toggle->unselected();
    // The toggle passes the selection on to the item it shows, here 0 again. The log holds nothing
    // from the activations: cycling does not activate or unselect the sub-items.
    EXPECT_EQ(log, (Log{"0:selected", "0:unselected"}));
    toggle->setEnabled(false);
    // Disabling reaches the sub-items that are not shown as well, so a later switch cannot bring
    // up an enabled one.
    for (MenuItem* item : items) EXPECT_FALSE(item->isEnabled());
}

TEST_F(MenuTest, ToggleIgnoresAnIndexPastItsSubItems) {
    MenuItemToggle* toggle = MenuItemToggle::create(MenuItem::create());
    toggle->addSubItem(MenuItem::create());
    LogCapture log;
    toggle->setSelectedIndex(5);
    EXPECT_TRUE(log.contains("out of range"));
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getChildrenCount(), 1);
    toggle->setSelectedIndex(1);
    EXPECT_EQ(toggle->getSelectedItem(), toggle->getSubItems().at(1));
}

TEST_F(MenuTest, EmptyToggleIsHarmless) {
    MenuItemToggle* toggle = MenuItemToggle::create();
    EXPECT_EQ(toggle->getSelectedItem(), nullptr);
    toggle->selected();
    toggle->unselected();
    toggle->activate();
    EXPECT_EQ(toggle->getChildrenCount(), 0);
}

// --- layouts -----------------------------------------------------------------------

Menu* menuOfItems(const std::vector<Size>& sizes) {
    Vector<MenuItem*> items;
    for (const Size& s : sizes) {
        MenuItem* item = MenuItem::create();
        item->setContentSize(s);
        item->setPosition(999, 999);  // where an item the layout skips stays
        items.pushBack(item);
    }
    return Menu::createWithArray(items);
}

std::vector<Vec2> positions(Menu* menu) {
    std::vector<Vec2> out;
    // Result i belongs to item i because children with equal z order keep the order they were
    // added in.
    for (Node* child : menu->getChildren()) out.push_back(child->getPosition());
    return out;
}

ValueVector counts(std::initializer_list<int> values) {
    ValueVector out;
    for (int v : values) out.push_back(Value(v));
    return out;
}

TEST_F(MenuTest, VerticalAndHorizontalLayouts) {
    Menu* menu = menuOfItems({Size(10, 20), Size(10, 20), Size(10, 20)});
    menu->alignItemsVertically();
    // Three heights of 20 and two default gaps of 5 make 70, so the top is at 35 and the first
    // centre at 35 - 10 = 25. The next centres follow at steps of 25.
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(0, 25), Vec2(0, 0), Vec2(0, -25)}));

    // Scaling by 2 makes the middle item 20 wide: the layout uses the scaled size, not the content
    // size. From -30 the centres are -30 + 5 = -25, -10 + 10 = 0 and 20 + 5 = 25.
    menu->getChildren().at(1)->setScale(2);
    menu->alignItemsHorizontallyWithPadding(10);
    // Widths 10, 20, 10 with gaps of 10: total 60.
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(-25, 0), Vec2(0, 0), Vec2(25, 0)}));
}

TEST_F(MenuTest, GridLayouts) {
    _view->setDesignResolutionSize(300, 200, ResolutionPolicy::EXACT_FIT);
    ASSERT_TRUE(Director::getInstance()->getWinSize().equals(Size(300, 200)));

    Menu* columns = menuOfItems({Size(10, 30), Size(10, 30), Size(10, 30)});
    columns->alignItemsInColumnsWithArray(counts({2, 1}));
    // Rows of 2 and 1 items. In the first the width is cut into 300 / (2 + 1) = 100, so x is 100 -
    // 150 = -50 and 200 - 150 = 50. The height 30 + 5 + 30 = 65 is halved to the whole number 32,
    // giving y = 32 - 15 = 17 and, 35 lower, -18.
    EXPECT_EQ(positions(columns), (std::vector<Vec2>{Vec2(-50, 17), Vec2(50, 17), Vec2(0, -18)}));

    // Columns of 2 and 1 items, 40 × 30 each: widths 40, 40; heights 65, 30; total width 90.
    Menu* rows = menuOfItems({Size(40, 30), Size(40, 30), Size(40, 30)});
    rows->alignItemsInRowsWithArray(counts({2, 1}));
    // x starts at -90 / 2 = -45: the first centre is -45 + 20 = -25, and the next column starts 45
    // further on at 0, with its centre at 20. y is the column height less half the window, 65 -
    // 100 = -35 and 30 - 100 = -70, and the second item of the first column is 30 + 10 = 40 lower,
    // at -75.
    EXPECT_EQ(positions(rows), (std::vector<Vec2>{Vec2(-25, -35), Vec2(-25, -75), Vec2(20, -70)}));
}

// Counts that do not match the items never read past the list; what the counts do not
// reach stays in place.
TEST_F(MenuTest, GridLayoutsStayWithinTheCounts) {
    const Vec2 kept(999, 999);
    struct Case {
        const char* name;
        bool columns;
        std::vector<int> counts;
        size_t items;
        std::vector<bool> placed;
    };
    const Case cases[] = {
        {"columns: fewer counts than items", true, {1}, 3, {true, false, false}},
        {"columns: more room than items", true, {3}, 2, {true, true}},
        {"columns: no counts", true, {}, 2, {false, false}},
        {"columns: a zero count", true, {0, 2}, 2, {false, false}},
        {"rows: fewer counts than items", false, {2}, 3, {true, true, false}},
        {"rows: more room than items", false, {3}, 2, {true, true}},
        {"rows: a negative count", false, {-1}, 1, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Menu* menu = menuOfItems(std::vector<Size>(c.items, Size(10, 10)));
        ValueVector values;
        for (int v : c.counts) values.push_back(Value(v));
        if (c.columns) {
            menu->alignItemsInColumnsWithArray(values);
        } else {
            menu->alignItemsInRowsWithArray(values);
        }
        for (size_t i = 0; i < c.items; ++i) {
            // Compares both ways: a skipped item that moved fails as well as a placed one that did
            // not.
            EXPECT_EQ(menu->getChildren().at(static_cast<ssize_t>(i))->getPosition() != kept, c.placed[i]) << i;
        }
    }
}

} // namespace
