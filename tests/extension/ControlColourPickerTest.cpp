#include <gtest/gtest.h>

#include <algorithm>

#include "extension/ExtensionTestSupport.h"
#include "support/PixelAssert.h"
#include "support/TempDir.h"
#include "tessera/extension/TSControlColourPicker.h"
#include "tessera/extension/TSControlHuePicker.h"
#include "tessera/extension/TSControlSaturationBrightnessPicker.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "ui/UITestSupport.h"

namespace tessera {
namespace testing {
namespace {

using extension::ControlColourPicker;
using extension::ControlHuePicker;
using extension::ControlSaturationBrightnessPicker;
using Code = EventTouch::EventCode;

// The pickers' own hit tests, reached for exact points: a dispatched touch goes through
// the view's projection and lands a hair away from where it was aimed.
struct HueRingAccess : ControlHuePicker {
    static bool trySlider(ControlHuePicker* picker, const Vec2& at) {
        bool (ControlHuePicker::*method)(const Vec2&) = &HueRingAccess::trySliderAt;
        return (picker->*method)(at);
    }
};
struct SquareAccess : ControlSaturationBrightnessPicker {
    static bool trySlider(ControlSaturationBrightnessPicker* picker, const Vec2& at) {
        bool (ControlSaturationBrightnessPicker::*method)(const Vec2&) = &SquareAccess::trySliderAt;
        return (picker->*method)(at);
    }
};

const char* const kColourPickerTestSheet = "extensions/TSControlColourPickerSpriteSheet.plist";

// The panel at (32, 24) unscaled: panel point p is screen point p + (32, 24). In the
// panel's space the ring is centred on (-10, 0) with its band between radii 59 and 80;
// the square's box runs from (-35, -25) to (25, 35) and its circle has radius 60 about
// (-10, 0). Touches far outside the window are fine: they are dispatched as given.
class ControlColourPickerTest : public UIScene {
protected:
    void SetUp() override {
        UIScene::SetUp();
        _savedPaths = FileUtils::getInstance()->getSearchPaths();
        std::string root(TESSERA_TEST_FIXTURES);
        root.erase(root.rfind("/tests/extension/fixtures"));
        FileUtils::getInstance()->addSearchPath(root + "/samples/bundle");
    }
    void TearDown() override {
        SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(kColourPickerTestSheet);
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
        UIScene::TearDown();
    }
    ControlColourPicker* placePanel(float scale = 1) {
        ControlColourPicker* panel = ControlColourPicker::create();
        EXPECT_NE(panel, nullptr);
        if (panel == nullptr) return nullptr;
        // A plain node carries the offset and the scale: it scales about its origin.
        Node* holder = Node::create();
        holder->setPosition(Vec2(32, 24));
        holder->setScale(scale);
        holder->addChild(panel);
        panel->addTargetForControlEvents(&_panelTarget, tscontrol_selector(ControlEventTarget::first), 256);
        panel->getHuePicker()->addTargetForControlEvents(&_ringTarget, tscontrol_selector(ControlEventTarget::first),
                                                         256);
        panel->getcolourPicker()->addTargetForControlEvents(&_squareTarget,
                                                            tscontrol_selector(ControlEventTarget::first), 256);
        _scene = Scene::create();
        _scene->addChild(holder);
        runOneFrame(_scene);
        return panel;
    }
    // A touch at panel point (x, y).
    void press(Code code, float x, float y) { touch(code, x + 32, y + 24); }

    Scene* _scene = nullptr;
    std::vector<std::string> _savedPaths;
    std::vector<std::string> _log;
    ControlEventTarget _panelTarget{&_log, "panel"};
    ControlEventTarget _ringTarget{&_log, "ring"};
    ControlEventTarget _squareTarget{&_log, "square"};
};

TEST_F(ControlColourPickerTest, LayoutComesFromThePictureSet) {
    ControlColourPicker* panel = placePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->getContentSize().equals(Size(196, 176)));
    EXPECT_TRUE(panel->getHuePicker()->getStartPos().equals(Vec2(-90, -80)));
    EXPECT_TRUE(panel->getcolourPicker()->getStartPos().equals(Vec2(-70, -60)));
    EXPECT_EQ(panel->getcolourPicker()->getBoxSize(), 60);
    // setHuePercentage(0.25): below the centre, 80 - 15 from it.
    panel->getHuePicker()->setHuePercentage(0.25f);
    EXPECT_FLOAT_EQ(panel->getHuePicker()->getHue(), 90);
    Vec2 knob = panel->getHuePicker()->getSlider()->getPosition();
    EXPECT_NEAR(knob.x, -10, 1e-3);
    EXPECT_NEAR(knob.y, -65, 1e-3);
}

TEST_F(ControlColourPickerTest, RingBandIsStrictAndHueIsMeasuredFromTheLeft) {
    ControlColourPicker* panel = placePanel();
    ASSERT_NE(panel, nullptr);
    ControlHuePicker* ring = panel->getHuePicker();
    struct Case {
        float x, y;
        bool hit;
        float hue;
    };
    for (const Case& c : {Case{-69, 0, false, 0}, Case{-90, 0, false, 0}, Case{-10, 80, false, 0},
                          Case{-80, 0, true, 360}, Case{-10, -70, true, 90}, Case{60, 0, true, 180},
                          Case{-10, 70, true, 270}, Case{-80, -1, true, 0.8185f}}) {
        ring->setHue(45);
        _log.clear();
        EXPECT_EQ(HueRingAccess::trySlider(ring, Vec2(c.x, c.y)), c.hit) << c.x << "," << c.y;
        EXPECT_NEAR(ring->getHue(), c.hit ? c.hue : 45.0f, 1e-3) << c.x << "," << c.y;
        EXPECT_EQ(_log.size(), c.hit ? 2u : 0u);
    }

    // Through touches: the panel hears the ring first (its pair came first), then reports.
    ring->setHue(45);
    _log.clear();
    press(Code::BEGAN, -10, -70);
    EXPECT_NEAR(ring->getHue(), 90, 0.05);
    EXPECT_EQ(_log, (std::vector<std::string>{"panel.first:256", "ring.first:256"}));
    press(Code::ENDED, -10, -70);
    // Dragging across the left side wraps from near 360 to near 0; outside the band nothing changes.
    press(Code::BEGAN, -80, 1);
    EXPECT_GT(ring->getHue(), 359);
    press(Code::MOVED, -80, -1);
    EXPECT_LT(ring->getHue(), 1);
    press(Code::MOVED, -10, 0);
    EXPECT_LT(ring->getHue(), 1);
    press(Code::ENDED, -10, 0);
    // A touch in the middle is left to the square, not taken by the ring.
    _log.clear();
    press(Code::BEGAN, -10, 10);
    press(Code::ENDED, -10, 10);
    EXPECT_EQ(std::count(_log.begin(), _log.end(), "ring.first:256"), 0);
    EXPECT_EQ(std::count(_log.begin(), _log.end(), "square.first:256"), 1);
}

TEST_F(ControlColourPickerTest, RingTouchSetsThePanelColourWithTheCurrentSaturationAndBrightness) {
    ControlColourPicker* panel = placePanel();
    ASSERT_NE(panel, nullptr);
    panel->setColor(Color3B(255, 0, 0));
    EXPECT_TRUE(_log.empty()) << "setColor sends nothing";
    press(Code::BEGAN, -10, -70);  // hue 90
    press(Code::ENDED, -10, -70);
    EXPECT_EQ(panel->getColor(), Color3B(127, 255, 0));
    EXPECT_EQ(panel->getcolourPicker()->getBackground()->getColor(), Color3B(127, 255, 0));
    EXPECT_EQ(_log.size(), 2u);
}

TEST_F(ControlColourPickerTest, SquareClampsItsValuesWithTheOnePointAsymmetry) {
    ControlColourPicker* panel = placePanel();
    ASSERT_NE(panel, nullptr);
    ControlSaturationBrightnessPicker* square = panel->getcolourPicker();
    panel->setColor(Color3B(0, 0, 255));
    struct Case {
        float x, y;
        bool hit;
        float saturation, brightness;
    };
    for (const Case& c : {Case{-10, 0, true, 35.0f / 60, 25.0f / 60},  // the centre
                          Case{50, 0, true, 1.0f / 60, 25.0f / 60},    // on the circle, right of the box
                          Case{-10, 35, true, 35.0f / 60, 1},          // the box's top edge
                          Case{-10, -60, true, 35.0f / 60, 0},         // bottom of the circle
                          Case{-35, 0, true, 1, 25.0f / 60},           // the box's left edge
                          Case{50.01f, 0, false, 0, 0}}) {             // just outside the circle
        _log.clear();
        EXPECT_EQ(SquareAccess::trySlider(square, Vec2(c.x, c.y)), c.hit) << c.x << "," << c.y;
        if (!c.hit) {
            EXPECT_TRUE(_log.empty());
            continue;
        }
        EXPECT_NEAR(square->getSaturation(), c.saturation, 1e-5) << c.x << "," << c.y;
        EXPECT_NEAR(square->getBrightness(), c.brightness, 1e-5) << c.x << "," << c.y;
        EXPECT_EQ(_log, (std::vector<std::string>{"panel.first:256", "square.first:256"}));
        EXPECT_TRUE(square->getSlider()->getPosition().equals(Vec2(c.x, c.y))) << "inside the circle: unmoved";
    }
    // Blue at saturation 1 and brightness 1/2, by touch.
    press(Code::BEGAN, -36, 5);
    press(Code::ENDED, -36, 5);
    EXPECT_EQ(panel->getColor(), Color3B(0, 0, 127));
    // A dragger placed from values beyond the box stays on the circle (top right here).
    square->placeDraggerWithHsv(extension::HsvColor{0, -2, 3});
    Vec2 knob = square->getSlider()->getPosition();
    EXPECT_NEAR(knob.distance(Vec2(-10, 0)), 60, 1e-3);
    EXPECT_NEAR(square->getSaturation(), 1.0f / 60, 1e-6);
    EXPECT_NEAR(square->getBrightness(), 1, 1e-6);
}

TEST_F(ControlColourPickerTest, SetColorSyncsBothPickersWithoutAnEvent) {
    ControlColourPicker* panel = placePanel();
    ASSERT_NE(panel, nullptr);
    panel->setColor(Color3B(255, 0, 0));
    EXPECT_FLOAT_EQ(panel->getHuePicker()->getHue(), 0);
    EXPECT_NEAR(panel->getHuePicker()->getSlider()->getPositionX(), -75, 1e-3) << "the knob on the left";
    EXPECT_EQ(panel->getcolourPicker()->getBackground()->getColor(), Color3B(255, 0, 0));
    EXPECT_TRUE(panel->getcolourPicker()->getSlider()->getPosition().equals(Vec2(-35, 35))) << "top-left";
    EXPECT_FLOAT_EQ(panel->getcolourPicker()->getSaturation(), 1);
    EXPECT_FLOAT_EQ(panel->getcolourPicker()->getBrightness(), 1);

    // A grey has no hue: the ring shows hue 0 and the panel keeps the grey.
    panel->setColor(Color3B(128, 128, 128));
    EXPECT_EQ(panel->getColor(), Color3B(128, 128, 128));
    EXPECT_FLOAT_EQ(panel->getHuePicker()->getHue(), 0);
    EXPECT_EQ(panel->getcolourPicker()->getBackground()->getColor(), Color3B(255, 0, 0));
    // Saturation 0 puts the dragger on the box's right edge, whose value is 1 / 60.
    EXPECT_NEAR(panel->getcolourPicker()->getSaturation(), 1.0f / 60, 1e-5);
    EXPECT_TRUE(_log.empty());
}

TEST_F(ControlColourPickerTest, DisablingThePanelDisablesBothPickers) {
    ControlColourPicker* panel = placePanel();
    ASSERT_NE(panel, nullptr);
    panel->setEnabled(false);
    EXPECT_EQ(panel->getHuePicker()->getSlider()->getOpacity(), 128);
    EXPECT_EQ(panel->getcolourPicker()->getSlider()->getOpacity(), 128);
    press(Code::BEGAN, -10, -70);
    press(Code::ENDED, -10, -70);
    press(Code::BEGAN, -10, 0);
    press(Code::ENDED, -10, 0);
    EXPECT_TRUE(_log.empty());
}

TEST_F(ControlColourPickerTest, PanelRemovedByItsHandlerWhileTheRingTurns) {
    ControlColourPicker* panel = placePanel();
    ASSERT_NE(panel, nullptr);
    // The game closes the panel on the first colour it reports: the scene held the only
    // reference of the holder, and the holder of the panel.
    ControlStepTarget closer([this](Ref* sender, int) {
        _log.push_back("closed");
        static_cast<Node*>(sender)->getParent()->removeFromParent();
    });
    panel->addTargetForControlEvents(&closer, tscontrol_selector(ControlStepTarget::act), 256);
    Node* holder = panel->getParent();
    press(Code::BEGAN, -10, -70);
    EXPECT_EQ(_log, (std::vector<std::string>{"panel.first:256", "closed", "ring.first:256"}));
    EXPECT_EQ(_scene->getChildren().getIndex(holder), -1);
    _log.clear();
    press(Code::ENDED, -10, -70);
    runOneFrame(_scene);
    press(Code::BEGAN, -10, -70);
    EXPECT_TRUE(_log.empty()) << "the panel is gone";
}

TEST_F(ControlColourPickerTest, RingAndTintedSquareAreDrawn) {
    ControlColourPicker* panel = placePanel(0.25f);
    ASSERT_NE(panel, nullptr);
    panel->setColor(Color3B(0, 0, 255));
    runOneFrame(_scene);
    EXPECT_TRUE(near(pixel(12, 24), kRed, 12)) << "hue 0 on the left of the ring";
    EXPECT_TRUE(near(pixel(47, 24), Px{0, 255, 255, 255}, 12)) << "hue 180 on the right";
    // Panel point (-30, 6): saturation 11/12, brightness 31/60 over blue.
    EXPECT_TRUE(near(pixel(24, 25), Px{11, 11, 132, 255}, 14));
}

TEST_F(ControlColourPickerTest, MissingPictureSetGivesNull) {
    // Without their frames the pickers refuse, and take back what they had placed.
    Node* target = Node::create();
    EXPECT_EQ(ControlHuePicker::create(target, Vec2::ZERO), nullptr);
    EXPECT_EQ(ControlSaturationBrightnessPicker::create(target, Vec2::ZERO), nullptr);
    EXPECT_TRUE(target->getChildren().empty());

    // A bundle without the picture set: the panel is not made.
    TempDir bundle("colour-picker-bundle");
    FileUtils::destroyInstance();
    host::setBundleDirectory(bundle.path());
    FileUtils::getInstance()->setSearchPaths({});
    EXPECT_EQ(ControlColourPicker::create(), nullptr);
    FileUtils::destroyInstance();
    host::setBundleDirectory("");
    FileUtils::getInstance()->setSearchPaths(_savedPaths);
}

} // namespace
} // namespace testing
} // namespace tessera
