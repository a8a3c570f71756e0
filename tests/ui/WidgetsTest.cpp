/*
 * Checks the concrete controls (button, check box, slider, image view and progress bar) and the UI
 * helper functions against small fixture images. Touches go in at scene points, and the results
 * are read from renderer scales, event logs or drawn pixels; a pixel check needs a frame after the
 * change, while state can be read at once. The expected numbers follow from the image sizes and
 * from controls being centred on their position. Helper tests need no scene and call the functions
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UITestSupport.h"
#include "support/LogCapture.h"
#include "support/PixelAssert.h"
#include "support/RunningScene.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSButton.h"
#include "tessera/ui/TSCheckBox.h"
#include "tessera/ui/TSImageView.h"
#include "tessera/ui/TSScale9Sprite.h"
#include "tessera/ui/TSSlider.h"
#include "tessera/ui/TSUIHelper.h"

namespace tessera {
namespace {

using testing::Px;
using testing::uiFixture;
using Log = std::vector<std::string>;
using Code = EventTouch::EventCode;

class WidgetsTest : public testing::UIScene {};

// ---- Button ----

TEST_F(WidgetsTest, ButtonWithOnlyANormalImageZoomsWhilePressed) {
    Scene* scene = Scene::create();
    ui::Button* button = ui::Button::create(uiFixture("button.png"));
    button->setTitleText("Go");
    button->setPosition(Vec2(20, 20));
    scene->addChild(button);
    runOneFrame(scene);
    // The button takes the size of its 20x20 image and is centred on (20, 20), so it covers
    // 10..30.
    EXPECT_TRUE(button->getContentSize().equals(Size(20, 20)));
    touch(Code::BEGAN, 20, 20);
    // No frame runs between the touch and this check, so the zoom must be applied at once and not
    // animated. The title is a separate renderer and has to grow by the same tenth, or the text
    // would seem to shrink against the image.
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.1f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleX(), 1.1f);
    touch(Code::ENDED, 20, 20);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleX(), 1.0f);
}

TEST_F(WidgetsTest, ButtonShowsThePressedImageAndGreysWhenDisabled) {
    Scene* scene = Scene::create();
    ui::Button* button = ui::Button::create(uiFixture("button.png"), uiFixture("button-pressed.png"));
    button->setPosition(Vec2(20, 20));
    scene->addChild(button);
    runOneFrame(scene);
    EXPECT_TRUE(testing::near(pixel(20, 20), Px{0, 0, 255, 255}));
    touch(Code::BEGAN, 20, 20);
    // The pressed image is only drawn by the next frame, so reading the pixel straight after the
    // touch would still give the blue one.
    runOneFrame(scene);
    EXPECT_TRUE(testing::near(pixel(20, 20), testing::kRed));
    touch(Code::ENDED, 20, 20);

    // No disabled image was given, so the normal renderer stays in use and is switched to its grey
    // state.
    button->setEnabled(false);
    EXPECT_EQ(button->getRendererNormal()->getState(), ui::Scale9Sprite::State::GRAY);
    runOneFrame(scene);
    const Px grey = pixel(20, 20);
    // Grey means equal channels: the blue image starts with red 0 and blue 255, and after the
    // change both must agree within 3. The check below that red is above 0 rules out plain black,
    // which would pass this one.
    EXPECT_NEAR(grey[0], grey[2], 3) << "blue comes out grey";
    EXPECT_GT(grey[0], 0);
}

TEST_F(WidgetsTest, ButtonTitleFontsAndSizes) {
    ui::Button* button = ui::Button::create();
    button->setTitleFontSize(17.8f);
    // The size is cut to a whole number and not rounded, since rounding 17.8 would give 18.
    EXPECT_EQ(button->getTitleFontSize(), 17);
    button->setTitleFontName("No Such Font Family");
    // The name is kept as given even when no such font exists, and the title must still be laid
    // out with some width.
    EXPECT_EQ(button->getTitleFontName(), "No Such Font Family");
    button->setTitleText("Hello");
    EXPECT_TRUE(button->getContentSize().equals(button->getTitleRenderer()->getContentSize()))
        << "without images the title gives the size";
    EXPECT_GT(button->getContentSize().width, 0);
    EXPECT_EQ(button->getTitleText(), "Hello");
}

TEST_F(WidgetsTest, ButtonCapInsetsAreRestrictedAndCloneDropsFileNames) {
    ui::Button* button = ui::Button::create(uiFixture("button.png"));
    button->setScale9Enabled(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->setCapInsets(Rect(2, 2, 50, 4));
    // The axes are limited separately on the 20x20 image. Across, 2 + 50 runs past 20, so the
    // inset becomes one pixel at the middle, x 10. Down, 2 + 4 fits and is left alone.
    EXPECT_TRUE(button->getCapInsetsNormalRenderer().equals(Rect(10, 2, 1, 4)));
    button->setTitleText("copy");
    button->setZoomScale(0.3f);
    auto* copy = dynamic_cast<ui::Button*>(button->clone());
    ASSERT_NE(copy, nullptr);
    // The clone takes over the texture itself and not the name it was loaded from, so the name is
    // empty while the texture size below is still 20x20. Code that reloads by file name cannot
    // rely on a clone.
    EXPECT_EQ(copy->getNormalFile().file, "");
    EXPECT_EQ(copy->getTitleText(), "copy");
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    EXPECT_TRUE(copy->getNormalTextureSize().equals(Size(20, 20)));
    button->setScale9Enabled(false);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize()) << "the earlier setting comes back";
}

// ---- Check box ----

TEST_F(WidgetsTest, CheckBoxTogglesAndReportsAfterTheClick) {
    Scene* scene = Scene::create();
    ui::CheckBox* box = ui::CheckBox::create(uiFixture("box.png"), uiFixture("cross.png"));
    ASSERT_FALSE(box->isSelected());
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
    Log log;
    // Logging the state inside the click callback shows that the box has already toggled when the
    // click is told, although the box's own event comes last.
    box->addClickEventListener([&log, box](Ref*) { log.push_back(box->isSelected() ? "click:on" : "click:off"); });
    box->addTouchEventListener([&log](Ref*, ui::Widget::TouchEventType type) {
        log.push_back("touch" + std::to_string(static_cast<int>(type)));
    });
    box->addEventListener([&log](Ref*, ui::CheckBox::EventType type) {
        log.push_back("event" + std::to_string(static_cast<int>(type)));
    });
    box->setPosition(Vec2(20, 20));
    scene->addChild(box);
    runOneFrame(scene);
    tap(20, 20);
    // The digits are enum values: touch 0 is began and 2 is ended, and event 0 reports that the
    // box became selected.
    EXPECT_EQ(log, (Log{"touch0", "touch2", "click:on", "event0"}));
    EXPECT_TRUE(box->getRendererFrontCross()->isVisible());

    log.clear();
    touch(Code::BEGAN, 20, 20);
    // (60, 45) is outside the 20x20 box around (20, 20), so the touch ends as cancelled (3) and no
    // click is logged. The box toggles all the same and reports event 1, unselected.
    touch(Code::MOVED, 60, 45);
    touch(Code::ENDED, 60, 45);
    EXPECT_EQ(log, (Log{"touch0", "touch1", "touch3", "event1"})) << "lifting outside still toggles";
    EXPECT_FALSE(box->isSelected());
}

TEST_F(WidgetsTest, CheckBoxFitsItsImagesAndZoomsWhilePressed) {
    Scene* scene = Scene::create();
    ui::CheckBox* box = ui::CheckBox::create(uiFixture("box.png"), uiFixture("cross.png"));
    box->ignoreContentAdaptWithSize(false);
    box->setContentSize(Size(40, 40));
    box->setPosition(Vec2(32, 24));
    scene->addChild(box);
    runOneFrame(scene);
    // A 20 pixel image stretched to 40 gives a scale of 2.0. Pressing adds 0.1 to that scale,
    // giving 2.1; multiplying by 1.1 would give 2.2.
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 2.0f);
    touch(Code::BEGAN, 32, 24);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 2.1f);
    touch(Code::ENDED, 32, 24);

    box->setEnabled(false);
    // With no disabled image the box is drawn through the greyscale program. The comparison is by
    // pointer, which works because getOrCreate hands out one shared state per program name.
    EXPECT_EQ(box->getRendererBackground()->getGLProgramState(),
              GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE));
    // The tap above has just selected the box, so the cross is hidden here because of the
    // disabling and not because of the selection.
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
}

// ---- Slider ----

TEST_F(WidgetsTest, SliderMapsTouchesToPercentsAndReportsInOrder) {
    Scene* scene = Scene::create();
    ui::Slider* slider = ui::Slider::create(uiFixture("bar.png"), uiFixture("ball.png"));
    slider->loadProgressBarTexture(uiFixture("progress.png"));
    slider->setPosition(Vec2(32, 24));  // bar over x 12..52
    std::vector<std::pair<int, int>> events;
    slider->addEventListener([&events, slider](Ref*, ui::Slider::EventType type) {
        // The percent is read inside the callback, so each pair shows the value a listener would
        // see at that moment.
        events.emplace_back(static_cast<int>(type), slider->getPercent());
    });
    scene->addChild(slider);
    runOneFrame(scene);
    touch(Code::BEGAN, 22, 24);
    touch(Code::MOVED, 100, 24);
    touch(Code::ENDED, 100, 24);
    // The bar is 40 long from x 12, so a touch at 22 gives (22 - 12) / 40 = 25 percent, and 100
    // lies past the end and is held at 100. Lifting works out the value once more, so a second
    // change (0) is reported before the up event (2).
    const std::vector<std::pair<int, int>> expected{{1, 25}, {0, 100}, {0, 100}, {2, 100}};
    EXPECT_EQ(events, expected);
    events.clear();
    touch(Code::BEGAN, 12.5f, 24);
    touch(Code::MOVED, -30, 24);
    touch(Code::CANCELLED, -30, 24);
    EXPECT_EQ(slider->getPercent(), 0) << "left of the bar gives 0";
    // A cancelled touch ends with its own event, 3, and not with the up event. The value reached
    // during the drag is kept.
    EXPECT_EQ(events.back().first, 3);
}

TEST_F(WidgetsTest, SliderClampsAndRefusesAMaximumBelowOne) {
    ui::Slider* slider = ui::Slider::create(uiFixture("bar.png"), uiFixture("ball.png"));
    slider->setPercent(150);
    EXPECT_EQ(slider->getPercent(), 100);
    slider->setPercent(-5);
    EXPECT_EQ(slider->getPercent(), 0);
    testing::LogCapture log;
    // Percentages are worked out against the maximum, so a value below 1 is refused with a log
    // line and the old maximum of 100 stays.
    EXPECT_FALSE(slider->setMaxPercent(0));
    EXPECT_TRUE(log.contains("max percent 0 refused"));
    EXPECT_EQ(slider->getMaxPercent(), 100);
    slider->setMaxPercent(200);
    slider->setPercent(150);
    auto* copy = dynamic_cast<ui::Slider*>(slider->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getMaxPercent(), 200);
    // The clone receives the percent while its maximum is still the default 100, so 150 is cut to
    // 100 before the maximum is raised to 200. Copying in the other order would change this
    // result.
    EXPECT_EQ(copy->getPercent(), 100) << "clamped to the clone's maximum at the time";
}

TEST_F(WidgetsTest, SliderTouchedBeforeItsFirstLayoutGivesZero) {
    Scene* scene = Scene::create();
    ui::Slider* slider = ui::Slider::create(uiFixture("bar.png"), uiFixture("ball.png"));
    slider->setPosition(Vec2(32, 24));
    scene->addChild(slider);
    // Running but never visited: the bar has no length yet.
    testing::RunningScene::set(scene);
    // Entering the scene by hand makes its listeners live without drawing a frame, which is the
    // state this test needs.
    scene->onEnter();
    // A start value other than 0 makes the later result meaningful: the touch must really have set
    // the percent to 0.
    slider->setPercent(40);
    // The bar renderer is not placed yet either: it sits around the slider's origin (12, 19).
    touch(Code::BEGAN, 20, 20);
    EXPECT_TRUE(slider->isHighlighted());
    // The position on the bar is divided by the bar's length, which is still zero, so the slider
    // has to answer 0 and not divide.
    EXPECT_EQ(slider->getPercent(), 0);
    touch(Code::ENDED, 20, 20);
    // The scene was entered by hand, so it has to be left by hand as well, before it stops being
    // the running scene.
    scene->onExit();
    testing::RunningScene::set(nullptr);
}

// ---- Image view and progress bar ----

TEST_F(WidgetsTest, ProgressBarRevealsFromEitherSide) {
    Scene* scene = Scene::create();
    ui::LoadingBar* bar = ui::LoadingBar::create(uiFixture("progress.png"), 50);
    bar->setPosition(Vec2(32, 24));  // 40x10 over x 12..52
    scene->addChild(bar);
    runOneFrame(scene);
    // Half of the 40 pixel bar is 20, so filling from the left shows x 12..32, with 20 inside and
    // 45 outside. From the right it shows x 32..52, and the two probes swap.
    EXPECT_TRUE(testing::near(pixel(20, 24), testing::kGreen));
    EXPECT_FALSE(testing::near(pixel(45, 24), testing::kGreen));
    bar->setDirection(ui::LoadingBar::Direction::RIGHT);
    runOneFrame(scene);
    EXPECT_FALSE(testing::near(pixel(20, 24), testing::kGreen));
    EXPECT_TRUE(testing::near(pixel(45, 24), testing::kGreen));

    bar->setPercent(150);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100);
    bar->setPercent(-5);
    EXPECT_FLOAT_EQ(bar->getPercent(), 0);
}

TEST_F(WidgetsTest, ProgressBarNineSliceForcesAbsoluteSizeAndRestrictsInsets) {
    ui::LoadingBar* bar = ui::LoadingBar::create(uiFixture("progress.png"), 30);
    ASSERT_TRUE(bar->isIgnoreContentAdaptWithSize());
    bar->setScale9Enabled(true);
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    bar->setCapInsets(Rect(0, 0, 80, 4));
    // The image is 40x10. A width of 80 does not fit, so that axis falls back to one pixel at x
    // 20, while 0 + 4 fits in the height and is kept.
    EXPECT_TRUE(bar->getCapInsets().equals(Rect(20, 0, 1, 4)));
    bar->setScale9Enabled(false);
    EXPECT_TRUE(bar->isIgnoreContentAdaptWithSize());
}

TEST_F(WidgetsTest, ImageViewStretchesAndItsCloneHasNoFileName) {
    Scene* scene = Scene::create();
    ui::ImageView* view = ui::ImageView::create(uiFixture("nine.png"));
    view->setScale9Enabled(true);
    view->setCapInsets(Rect(10, 10, 10, 10));
    view->setContentSize(Size(60, 40));
    view->setAnchorPoint(Vec2::ZERO);
    scene->addChild(view);
    runOneFrame(scene);
    // The 30x30 image has 10 pixel borders and is stretched to 60x40 from the origin. (2, 37) lies
    // in the upper left corner, which spans 0..10 by 30..40 and is not stretched, and (30, 20)
    // lies in the stretched middle.
    EXPECT_TRUE(testing::near(pixel(2, 37), testing::kRed));
    EXPECT_TRUE(testing::near(pixel(30, 20), Px{255, 255, 255, 255}));
    view->loadTexture("");
    EXPECT_EQ(view->getRenderFile().file, uiFixture("nine.png")) << "an empty name keeps the image";
    auto* copy = dynamic_cast<ui::ImageView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getRenderFile().file, "");
    EXPECT_TRUE(copy->getVirtualRendererSize().equals(Size(30, 30)));
}

TEST_F(WidgetsTest, FactoryKnowsTheWidgetNames) {
    for (const char* name : {"Layout", "ImageView", "LoadingBar", "Button", "CheckBox", "Slider"}) {
        Ref* made = ObjectFactory::getInstance()->createObject(name);
        // dynamic_cast turns a null pointer into null, so the check below covers both an unknown
        // name and an object that is not a widget.
        auto* widget = dynamic_cast<ui::Widget*>(made);
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(widget->getDescription(), name);
    }
}

// ---- Helper ----

TEST(UIHelperTest, Utf8SubstringsCountCharacters) {
    // The literal is split before "b" because b is also a hex digit, and the escape would
    // otherwise swallow it. The text has 4 characters in 7 bytes, of 1, 2, 3 and 1.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC" "b";  // a, e-acute, euro sign, b
    struct Case {
        size_t start;
        size_t length;
        std::string expected;
    };
    // Start and length count characters: (1, 2) takes bytes 1 to 5, the two multi-byte characters.
    // A length past the end is cut short, and a start at the end, such as 4, gives an empty result
    // and no error.
    for (const Case& c : {Case{1, 2, "\xC3\xA9\xE2\x82\xAC"}, Case{3, 10, "b"}, Case{4, 1, ""}, Case{0, 0, ""},
                          Case{2, std::string::npos, "\xE2\x82\xAC" "b"}}) {
        EXPECT_EQ(ui::Helper::getSubStringOfUTF8String(text, c.start, c.length), c.expected) << c.start;
    }
    // Malformed input gives nothing at all, not even the valid "a" before the bad byte.
    EXPECT_EQ(ui::Helper::getSubStringOfUTF8String("a\x80z", 0, 3), "") << "a lone continuation byte";
}

// The search goes down through widget children only. `hidden` hangs below a plain node, so neither
// its tag nor its action tag can be found from the root. A null root gives null.
TEST(UIHelperTest, SeekDoesNotEnterPlainNodes) {
    ui::Widget* root = ui::Widget::create();
    ui::Widget* direct = ui::Widget::create();
    direct->setTag(7);
    direct->setName("direct");
    root->addChild(direct);
    Node* plain = Node::create();
    root->addChild(plain);
    ui::Widget* hidden = ui::Widget::create();
    hidden->setTag(8);
    hidden->setActionTag(9);
    plain->addChild(hidden);
    EXPECT_EQ(ui::Helper::seekWidgetByTag(root, 7), direct);
    EXPECT_EQ(ui::Helper::seekWidgetByName(root, "direct"), direct);
    EXPECT_EQ(ui::Helper::seekWidgetByTag(root, 8), nullptr);
    EXPECT_EQ(ui::Helper::seekActionWidgetByActionTag(root, 9), nullptr);
    EXPECT_EQ(ui::Helper::seekWidgetByTag(nullptr, 7), nullptr);
}

TEST(UIHelperTest, CapInsetsAreRestrictedToTheTexture) {
    // 10 + 50 is past 40 on both axes, so each falls back to the middle, 40 / 2 = 20, with a
    // length of 1. A zero-sized texture leaves no room even for that pixel, so its result is all
    // zeros.
    EXPECT_TRUE(ui::Helper::restrictCapInsetRect(Rect(10, 10, 50, 50), Size(40, 40)).equals(Rect(20, 20, 1, 1)));
    EXPECT_TRUE(ui::Helper::restrictCapInsetRect(Rect(10, 10, 50, 50), Size::ZERO).equals(Rect(0, 0, 0, 0)));
    EXPECT_TRUE(ui::Helper::restrictCapInsetRect(Rect(1, 2, 3, 4), Size(40, 40)).equals(Rect(1, 2, 3, 4)));
}

} // namespace
} // namespace tessera
