// Label model: creation and its failure rules, setters with their guards, the dirty
// flags, the system-font switch and the overflow modes' font sizes.

#include <gtest/gtest.h>

#include "text/TextTestSupport.h"
#include "tessera/director/TSDirector.h"
#include "tessera/text/TSFontAtlasCache.h"
#include "tessera/text/TSLabel.h"
#include "tessera/text/TSLabelBMFont.h"

namespace tessera {
namespace testing {
namespace {

// A label whose dirty flag a test can read.
class LabelProbe : public Label {
public:
    // Hides the factory of Label, which would return a plain Label without access to the flag. No
    // text is set, so a test calls setString itself, and the pool owns the probe, so tests must
    // not delete it.
    static LabelProbe* createWithBMFont(const std::string& file) {
        auto* probe = new LabelProbe();
        probe->setBMFontFilePath(file);
        return autoreleased(probe);
    }
    // The flag is a member that only a derived class can read, and this is the reason the probe
    // exists. It is true from a change that needs a new layout until that layout has run.
    bool contentDirty() const { return _contentDirty; }
};

using LabelTest = TextFrame;

TEST_F(LabelTest, CreationFailureRules) {
    EXPECT_EQ(Label::createWithTTF("a", "/no/such.ttf", 12), nullptr);
    // This file exists but is no font. The overload taking a path then falls back to a system-font
    // label and does not take over the text "a", which the checks below pin down.
    Label* unreadable = Label::createWithTTF("a", textFixture("blocks.fnt"), 12);
    ASSERT_NE(unreadable, nullptr) << "an existing file that is no font still gives a label";
    EXPECT_EQ(unreadable->getLabelType(), Label::LabelKind::SYSTEM_FONT);
    EXPECT_EQ(unreadable->getString(), "");

    EXPECT_EQ(Label::createWithTTF(TTFConfig("/no/such.ttf"), "a"), nullptr);
    // The same unreadable file through a TTFConfig gives null instead, so the two overloads must
    // not be treated as interchangeable.
    EXPECT_EQ(Label::createWithTTF(TTFConfig(textFixture("blocks.fnt")), "a"), nullptr);
    EXPECT_EQ(Label::createWithBMFont("no-such.fnt", "a"), nullptr);
    EXPECT_EQ(Label::createWithCharMap("no-such.png", 16, 32, '0'), nullptr);
    EXPECT_EQ(Label::createWithCharMap("digits-missing.plist"), nullptr);
    // A null texture is refused just as a missing file is. The cast names the texture overload
    // explicitly.
    EXPECT_EQ(Label::createWithCharMap(static_cast<Texture2D*>(nullptr), 16, 32, '0'), nullptr);

    Label* map = Label::createWithCharMap("digits.plist");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getString(), "") << "no text is set";
    EXPECT_EQ(map->getLabelType(), Label::LabelKind::CHAR_MAP);

    // The 80 after the alignment is the maximum line width. The vertical alignment is not passed
    // and comes out as TOP.
    Label* ttf = Label::createWithTTF(TTFConfig(kDejaVuSans, 18), "Hi", TextHAlignment::RIGHT, 80);
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(ttf->getLabelType(), Label::LabelKind::TRUE_TYPE);
    EXPECT_EQ(ttf->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(ttf->getVerticalAlignment(), TextVAlignment::TOP);
    EXPECT_FLOAT_EQ(ttf->getMaxLineWidth(), 80);
    EXPECT_EQ(ttf->getStringNumLines(), 1);
}

TEST_F(LabelTest, SettersMarkDirtyOnlyOnChange) {
    LabelProbe* label = LabelProbe::createWithBMFont("blocks.fnt");
    label->setString("AB");
    // Asking for the size runs the pending layout and clears the flag. Without it, the flag left
    // by setString would make the first step look as if it had changed something.
    label->getContentSize();
    ASSERT_FALSE(label->contentDirty());

    struct Step {
        const char* what;
        std::function<void()> apply;
        bool dirties;
    };
    // The rows share one label and run in order, so their order matters. "The same kerning" and
    // "the same dimensions" count as unchanged only because a row above them has set those values.
    // The text colour does not dirty an atlas font, since it moves no letter.
    const Step steps[] = {
        {"the same text", [&] { label->setString("AB"); }, false},
        {"another text", [&] { label->setString("BA"); }, true},
        {"the same alignment", [&] { label->setAlignment(TextHAlignment::LEFT, TextVAlignment::TOP); }, false},
        {"another alignment", [&] { label->setHorizontalAlignment(TextHAlignment::CENTER); }, true},
        {"the same line height", [&] { label->setLineHeight(label->getLineHeight()); }, false},
        {"line spacing", [&] { label->setLineSpacing(3); }, true},
        {"kerning", [&] { label->setAdditionalKerning(1); }, true},
        {"the same kerning", [&] { label->setAdditionalKerning(1); }, false},
        {"wrapping by character", [&] { label->setLineBreakWithoutSpace(true); }, true},
        {"text colour of an atlas font", [&] { label->setTextColor(Color4B::RED); }, false},
        {"dimensions", [&] { label->setDimensions(50, 30); }, true},
        {"the same dimensions", [&] { label->setDimensions(50, 30); }, false},
    };
    for (const Step& step : steps) {
        step.apply();
        EXPECT_EQ(label->contentDirty(), step.dirties) << step.what;
        // Clears the flag again, so the next step is judged on its own change alone.
        label->getContentSize();
    }
}

TEST_F(LabelTest, GuardsOfTheBoxAndOverflowSetters) {
    Label* label = Label::createWithBMFont("blocks.fnt", "AB");
    label->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    // In this mode only the width is taken. The height of 50 is dropped and the content height is
    // that of one line, 20.
    label->setDimensions(100, 50);
    EXPECT_FLOAT_EQ(label->getHeight(), 0) << "the height follows the text";
    EXPECT_FLOAT_EQ(label->getContentSize().height, 20);
    label->enableWrap(false);
    EXPECT_TRUE(label->isWrapEnabled()) << "resize-height keeps wrapping";

    Label* fixed = Label::createWithBMFont("blocks.fnt", "AB");
    fixed->setDimensions(40, 0);
    // The width of 40 from setDimensions also serves as the maximum line width, so the later 10 is
    // ignored.
    fixed->setMaxLineWidth(10);
    EXPECT_FLOAT_EQ(fixed->getMaxLineWidth(), 40) << "a fixed width wins";

    Label* map = Label::createWithCharMap("digits.plist");
    // Character maps refuse to shrink and keep the mode they had. A refused mode is ignored
    // silently, so a caller has to read it back to find out.
    map->setOverflow(Label::Overflow::SHRINK);
    EXPECT_EQ(map->getOverflow(), Label::Overflow::NONE);
    Label* system = Label::createWithSystemFont("x", "Sans", 12);
    system->setOverflow(Label::Overflow::CLAMP);
    EXPECT_EQ(system->getOverflow(), Label::Overflow::NONE);
    // System-font labels refuse CLAMP and cannot turn wrapping off, but they do accept
    // RESIZE_HEIGHT, as the last step shows.
    system->enableWrap(false);
    EXPECT_TRUE(system->isWrapEnabled());
    system->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    EXPECT_EQ(system->getOverflow(), Label::Overflow::RESIZE_HEIGHT);
}

TEST_F(LabelTest, SystemFontLinesCountNewlinesButNotALastOne) {
    Label* label = Label::createWithSystemFont("a\nb\n", "Sans", 12);
    // The first newline separates a from b, and the one at the end opens no third line.
    EXPECT_EQ(label->getStringNumLines(), 2);
    label->setString("");
    // An empty text counts as 0 lines, not 1, and its size falls back to zero even though the
    // label had text before.
    EXPECT_EQ(label->getStringNumLines(), 0);
    EXPECT_TRUE(label->getContentSize().equals(Size::ZERO));
}

TEST_F(LabelTest, SystemFontSizesPastAnyBitmapGiveNoText) {
    // Sizes come from layout files: past the int range and below zero they give no text
    // bitmap (the label keeps its empty texture of one texel).
    for (float size : {1.8e31f, -1.8e31f, 3e9f}) {
        // Creation itself must not fail on such sizes. The smallest positive one, 3e9, is already
        // above the int maximum of 2147483647.
        Label* label = Label::createWithSystemFont("Hi", "Sans", size);
        ASSERT_NE(label, nullptr) << size;
        EXPECT_LE(label->getContentSize().width, 1) << size;
    }
}

TEST_F(LabelTest, DescriptionAndReportedFields) {
    Label* label = Label::createWithSystemFont("hello", "Sans", 12);
    label->setTag(5);
    EXPECT_EQ(label->getDescription(), "<Label | Tag = 5, Label = >hello");
    // The label takes the blur radius of 7 but reports 0, while offset and colour are kept as
    // given. The alpha of 255 comes back as 1 because the colour is stored as floats.
    label->enableShadow(Color4B(0, 0, 0, 255), Size(3, -3), 7);
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_FLOAT_EQ(label->getShadowBlurRadius(), 0) << "the blur is not kept";
    EXPECT_TRUE(label->getShadowOffset().equals(Size(3, -3)));
    EXPECT_FLOAT_EQ(label->getShadowColor().a, 1);
    label->setClipMarginEnabled(true);
    EXPECT_TRUE(label->isClipMarginEnabled());
}

TEST_F(LabelTest, BitmapFontSizeZeroTakesTheFilesSizeOverTheContentScale) {
    Label* label = Label::createWithBMFont("blocks.fnt", "A");
    // No size was passed, so the label takes the 16 that the font file states.
    EXPECT_FLOAT_EQ(label->getBMFontSize(), 16);
    Director::getInstance()->setContentScaleFactor(2);
    Label* scaled = Label::create();
    scaled->setBMFontFilePath("blocks.fnt");
    // The Director is shared by the whole process, so the factor has to go back to 1 or later
    // tests would lay out at the wrong scale. The size was fixed when the file was set: 16 / 2 = 8
    // still holds after the reset.
    Director::getInstance()->setContentScaleFactor(1);
    EXPECT_FLOAT_EQ(scaled->getBMFontSize(), 8);

    label->setBMFontSize(32);
    EXPECT_FLOAT_EQ(label->getBMFontSize(), 32);
    EXPECT_FLOAT_EQ(label->getRequestedFontSize(), 32);
    // At 32 the file's 16 is doubled, so the 10-wide glyph becomes 20 and the line height of 20
    // becomes 40.
    EXPECT_TRUE(label->getContentSize().equals(Size(20, 40))) << "everything at twice the size";
}

TEST_F(LabelTest, ANewSystemFontNameSwitchesATrueTypeLabel) {
    Label* label = Label::createWithTTF("Hi", kDejaVuSans, 20);
    FontAtlas* atlas = label->getFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // Taken while the label still holds its atlas, so the drop by one at the end can only be that
    // atlas. This relies on no other label holding it at the same time.
    const size_t cached = FontAtlasCache::getCachedAtlasCount();
    label->setSystemFontName("Sans");
    EXPECT_EQ(label->getLabelType(), Label::LabelKind::TRUE_TYPE) << "until the next rebuild";
    // This call does more than check the width: it triggers the rebuild that performs the switch.
    // Before it the label still reports TRUE_TYPE, after it the atlas is gone.
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_EQ(label->getLabelType(), Label::LabelKind::SYSTEM_FONT);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), cached - 1) << "the atlas went with its last holder";
}

TEST_F(LabelTest, InvalidUtf8KeepsThePreviousLetters) {
    Label* label = Label::createWithBMFont("blocks.fnt", "AB");
    // Neither byte can begin a UTF-8 sequence, so the text cannot be decoded. The raw string is
    // stored all the same, but the letters of "AB" stay laid out.
    label->setString("\xff\xfe");
    EXPECT_EQ(label->getString(), "\xff\xfe");
    EXPECT_EQ(label->getStringLength(), 2);
    // This is the telling check, because a length of 2 fits both "AB" and the two raw bytes. A
    // size of 22 x 20 can only come from the old letters.
    EXPECT_TRUE(label->getContentSize().equals(Size(22, 20)));
}

TEST_F(LabelTest, LettersOutsideTheTextAreNull) {
    Label* label = Label::createWithBMFont("blocks.fnt", "A B");
    EXPECT_EQ(label->getLetter(-1), nullptr);
    // The text has three characters, so 2 is the last valid index and 3 is the first one past the
    // end.
    EXPECT_EQ(label->getLetter(3), nullptr);
    EXPECT_NE(label->getLetter(0), nullptr);
    EXPECT_EQ(label->getLetter(0), label->getLetter(0)) << "one sprite per letter";
    Sprite* space = label->getLetter(1);
    ASSERT_NE(space, nullptr) << "a space has no glyph but a letter";
    // Letter sprites are made on request and become children of the label. Only letters 0 and 1
    // have been asked for so far, so B does not count yet.
    EXPECT_EQ(label->getChildrenCount(), 2);

    LabelBMFont* old = LabelBMFont::create("AB", "blocks.fnt");
    // The older node looks letters up by tag, and -1 must not be taken as an index. Tag 1 does
    // return the second letter.
    EXPECT_EQ(old->getChildByTag(-1), nullptr) << "the usual tag asks for no letter";
    EXPECT_NE(old->getChildByTag(1), nullptr);

    label->setString("A");
    // Letters past the end are removed by the layout, not by setString, so the count is only right
    // after this call. Pointers to such letters must not be used afterwards.
    label->getContentSize();
    EXPECT_EQ(label->getChildrenCount(), 1) << "letters past the text go";
}

// Shrink: a TrueType label of size 20 whose box fits size 14 ends at 14, keeps 20 as the
// requested size and gets it back in a larger box.
TEST_F(LabelTest, ShrinkStepsDownToTheFittingSizeAndRestores) {
    // Borrows the size 20 atlas to read its line height. 14 / 20 = 0.7 scales that height to what
    // size 14 needs, and the extra 0.01 keeps rounding from pushing the fit down to 13.
    TTFConfig at20(kDejaVuSans, 20);
    FontAtlas* atlas20 = FontAtlasCache::getFontAtlasTTF(&at20);
    const float fitting = atlas20->getLineHeight() * 0.7f + 0.01f;  // what size 14 needs
    // Each atlas fetched from the cache has to be released by whoever fetched it, otherwise it
    // would stay cached after the test.
    FontAtlasCache::releaseFontAtlas(atlas20);

    Label* label = Label::createWithTTF("Hello", kDejaVuSans, 20);
    label->setOverflow(Label::Overflow::SHRINK);
    // The width of 300 leaves plenty of room for the word, so the height alone decides the size.
    label->setDimensions(300, fitting);
    label->getContentSize();
    EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, 14);
    EXPECT_FLOAT_EQ(label->getRequestedFontSize(), 20);

    // The larger box makes the label start again from the requested 20, not from the 14 it had
    // shrunk to.
    label->setDimensions(300, 200);
    label->getContentSize();
    EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, 20);
}

TEST_F(LabelTest, ShrinkStopsAtSizeOneAndKeepsTheText) {
    Label* label = Label::createWithTTF("Hello", kDejaVuSans, 6);
    label->setOverflow(Label::Overflow::SHRINK);
    // No size fits a height of 0.5, so shrinking has to end at its lower limit of 1. The label
    // must come out of this with its font kind, text and atlas intact.
    label->setDimensions(300, 0.5f);
    label->getContentSize();
    EXPECT_EQ(label->getLabelType(), Label::LabelKind::TRUE_TYPE);
    EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, 1);
    EXPECT_EQ(label->getString(), "Hello");
    EXPECT_NE(label->getFontAtlas(), nullptr);
}

TEST_F(LabelTest, ShrinkFitsAWordIntoANarrowBox) {
    Label* label = Label::createWithBMFont("blocks.fnt", "AAAAAAAAAA");  // 118 wide at size 16
    label->setOverflow(Label::Overflow::SHRINK);
    // The ten letters are one word that cannot be broken, so the width of 60 decides. At half
    // size, 8, the word would be 59 wide.
    label->setDimensions(60, 40);
    label->getContentSize();
    EXPECT_LT(label->getBMFontSize(), 16);
    EXPECT_GT(label->getBMFontSize(), 0);
    // Every letter's centre inside the box: the last A ends at most at 60.
    Sprite* last = label->getLetter(9);
    ASSERT_NE(last, nullptr);
    // The position is the centre of the glyph in label coordinates, so this bounds the centre of
    // the last A, not its right edge.
    EXPECT_LE(last->getPositionX(), 60);
}

TEST_F(LabelTest, ShrinkThatCannotFitClampsInstead) {
    // Thirty letters do not fit 11 points even at size 1: the rest is clamped, and the
    // label is done rather than rebuilt at every visit.
    LabelProbe* label = LabelProbe::createWithBMFont("blocks.fnt");
    // At size 16 the row is 29 * 12 + 10 = 358 wide. At size 1 it is still about 22, twice the
    // width of the box.
    label->setString(std::string(30, 'A'));
    label->setOverflow(Label::Overflow::SHRINK);
    label->setDimensions(11, 40);
    label->getContentSize();
    EXPECT_FLOAT_EQ(label->getBMFontSize(), 1);
    // The layout gives up with the flag cleared. If it stayed set, each later visit would repeat
    // the whole search for a size.
    EXPECT_FALSE(label->contentDirty());
}

TEST_F(LabelTest, EffectsSwitchTheFont) {
    Label* label = Label::createWithTTF("Hi", kDejaVuSans, 20);
    label->enableOutline(Color4B::RED, 3);
    // The outline is part of the font configuration, so turning it on or off changes the config
    // and not just the way the text is drawn. Disabling it has to bring the outline size back to
    // 0.
    EXPECT_EQ(label->getTTFConfig().outlineSize, 3);
    EXPECT_FLOAT_EQ(label->getOutlineSize(), 3);
    EXPECT_FLOAT_EQ(label->getEffectColor().r, 1);
    label->disableEffect(LabelEffect::OUTLINE);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);

    label->enableGlow(Color4B::GREEN);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::GLOW);
    label->enableShadow();
    // Without an argument it removes every effect, here both the glow and the shadow, while the
    // overload above takes away only the one it is given.
    label->disableEffect();
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_FALSE(label->isShadowEnabled());

    Label* bitmap = Label::createWithBMFont("blocks.fnt", "A");
    // A bitmap font ignores the request and its effect type stays NORMAL, so a caller gets no
    // error.
    bitmap->enableGlow(Color4B::GREEN);
    EXPECT_EQ(bitmap->getLabelEffectType(), LabelEffect::NORMAL) << "glow is for TrueType only";
    bitmap->enableOutline(Color4B::BLUE, 0);
    EXPECT_EQ(bitmap->getLabelEffectType(), LabelEffect::NORMAL) << "size 0 without an outline does nothing";
}

TEST_F(LabelTest, SystemFontShadowSpriteGoesWithTheEffect) {
    Label* label = Label::createWithSystemFont("Hi", "Sans", 20);
    // Lays the text out before the shadow is switched on, so the effect is added to a label that
    // has already been built.
    label->getContentSize();
    label->enableShadow(Color4B::BLACK, Size(2, -2));
    EXPECT_TRUE(label->isShadowEnabled());
    label->disableEffect(LabelEffect::SHADOW);
    EXPECT_FALSE(label->isShadowEnabled());
    label->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    // The shadow was removed before any frame was drawn. The bright pixels show that the text
    // itself is still there and did not go away with its shadow.
    drawFrame(label);
    EXPECT_GT(countPixels([](const Px& p) { return p[0] > 200; }), 5);
}

} // namespace
} // namespace testing
} // namespace tessera
