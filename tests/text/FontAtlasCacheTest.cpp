// The font-atlas cache: keys, one reference per holder, and the purge through the two
// custom events after which labels draw the same pixels from a fresh atlas.

#include <gtest/gtest.h>

#include "text/TextTestSupport.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/text/TSFontAtlas.h"
#include "tessera/text/TSFontAtlasCache.h"
#include "tessera/text/TSFontFreeType.h"
#include "tessera/text/TSLabel.h"

namespace tessera {
namespace testing {
namespace {

using FontAtlasCacheTest = TextFrame;

// Builds the same face at slightly different settings and compares pointers and counts. Atlases
// with equal keys are the same object, so the text of the key decides what is shared. A distance
// field puts "df" between the file name and the size.
TEST_F(FontAtlasCacheTest, KeysPrintTheSizeWithTwoDecimals) {
    EXPECT_EQ(FontAtlasCache::generateFontName("a.ttf", 12, false), "a.ttf12.00");
    EXPECT_EQ(FontAtlasCache::generateFontName("a.ttf", 0, true), "a.ttfdf0.00");

    // The cache is static and outlives a single test, so counts are compared with this starting
    // value and not with fixed numbers.
    const size_t before = FontAtlasCache::getCachedAtlasCount();
    TTFConfig config(kDejaVuSans, 24);
    FontAtlas* a = FontAtlasCache::getFontAtlasTTF(&config);
    config.fontSize = 24.001f;
    FontAtlas* same = FontAtlasCache::getFontAtlasTTF(&config);
    // 24.01 differs in the second decimal, which the key still prints, so this fetch makes an
    // atlas of its own.
    config.fontSize = 24.01f;
    FontAtlas* other = FontAtlasCache::getFontAtlasTTF(&config);
    EXPECT_EQ(a, same) << "24.001 prints as 24.00";
    EXPECT_NE(a, other);
    // The fetches through a and same hit one entry, and each took a reference. The fetch for other
    // went to another atlas and does not count here.
    EXPECT_EQ(a->getReferenceCount(), 2u);

    // The size goes back to 24, so the outline is the only difference from the key of a.
    config.fontSize = 24;
    config.outlineSize = 2;
    FontAtlas* outlined = FontAtlasCache::getFontAtlasTTF(&config);
    config.distanceFieldEnabled = true;
    FontAtlas* outlinedDF = FontAtlasCache::getFontAtlasTTF(&config);
    EXPECT_NE(outlined, a);
    EXPECT_EQ(outlinedDF, outlined) << "with an outline the distance field is off, and so is \"df\"";
    // Five fetches made three entries: size 24.00, size 24.01 and the outlined 24.00.
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before + 3);

    // One release for each fetch, not for each atlas: a and outlined stand in the list twice
    // because they were fetched twice. A missing release would leave an entry behind and fail the
    // count below.
    for (FontAtlas* atlas : {a, same, other, outlined, outlinedDF}) EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before);
}

// The key of a bitmap font leaves out the image offset, so callers that ask for different offsets
// get the atlas built by whoever came first.
TEST_F(FontAtlasCacheTest, BitmapFontsShareOneAtlasWhateverTheImageOffset) {
    FontAtlas* first = FontAtlasCache::getFontAtlasFNT("blocks.fnt", Vec2(0, 0));
    FontAtlas* second = FontAtlasCache::getFontAtlasFNT("blocks.fnt", Vec2(4, 4));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    LetterDefinition def;
    ASSERT_TRUE(second->getLetterDefinition(u'V', def));
    // V keeps the column it got with the offset (0, 0). Had the second call built or moved
    // anything, its offset of 4 would show in U.
    EXPECT_FLOAT_EQ(def.U, 12) << "the first offset wins";
    FontAtlasCache::releaseFontAtlas(first);
    FontAtlasCache::releaseFontAtlas(second);
}

// Two fetches of one list need two releases. The entry outlives the first and goes with the
// second.
TEST_F(FontAtlasCacheTest, TheEntryGoesWithTheLastRelease) {
    const size_t before = FontAtlasCache::getCachedAtlasCount();
    FontAtlas* a = FontAtlasCache::getFontAtlasCharMap("digits.plist");
    FontAtlas* b = FontAtlasCache::getFontAtlasCharMap("digits.plist");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(a));
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before + 1) << "still held once";
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(b));
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before);

    // Null is a plain "no": callers whose font failed to load can hand back what they got.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
    TTFConfig config(kDejaVuSans, 10);
    // Made around the cache, so the cache has no entry for the atlas that grows out of this font.
    FontFreeType* font = FontFreeType::create(kDejaVuSans, 10, GlyphCollection::DYNAMIC, nullptr);
    FontAtlas* stray = font->createFontAtlas();
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(stray)) << "not cached: untouched";
    // The refused release must not have taken a reference. The one left belongs to this test, and
    // the direct release() below gives it back.
    EXPECT_EQ(stray->getReferenceCount(), 1u);
    stray->release();
}

// A font that fails to load gives null through each of the three getters, and the unchanged count
// shows that no empty entry stays under its key.
TEST_F(FontAtlasCacheTest, FailedFontsAreNotCached) {
    const size_t before = FontAtlasCache::getCachedAtlasCount();
    TTFConfig missing("/no/such.ttf", 12);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&missing), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT("no-such.fnt"), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("digits-missing.plist"), nullptr);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), before);
}

// Draws three labels, purges the cached data and draws them again. The labels on the multi-page
// atlas must swap it for a fresh one, keep their letter sprites and give the same frame, while the
// one-page label is left alone.
TEST_F(FontAtlasCacheTest, PurgedLabelsFetchAFreshAtlasAndDrawTheSame) {
    std::u16string ideographs;
    // At 64 pixels a 512 texel page takes roughly eight rows of eight glyphs, so 120 ideographs
    // need more than one page. The purge depends on that.
    for (int i = 0; i < 120; ++i) ideographs += static_cast<char16_t>(0x4E00 + i);
    Label* first = Label::createWithTTF(utf8Of(ideographs), kMicroHei, 64);
    // Same face and size as first, so both labels hold the same atlas and must both move to the
    // new one.
    Label* second = Label::createWithTTF(utf8Of(ideographs.substr(0, 3)), kMicroHei, 64);
    Label* single = Label::createWithTTF("abc", kDejaVuSans, 20);  // one page: kept
    first->setAnchorPoint(Vec2(0, 1));
    first->setPosition(0, kHeight);
    second->setPosition(40, 10);
    // Asking for a letter creates a sprite tied to the atlas texture. The pointer is kept to show
    // that the purge binds this sprite again and does not replace it.
    Sprite* letter = first->getLetter(1);
    ASSERT_NE(letter, nullptr);
    Node* root = Node::create();
    for (Node* n : {static_cast<Node*>(first), static_cast<Node*>(second), static_cast<Node*>(single)}) {
        root->addChild(n);
    }
    drawFrame(root);
    FontAtlas* old = first->getFontAtlas();
    FontAtlas* singleAtlas = single->getFontAtlas();
    // With a single page there would be no purge and the rest of the test would prove nothing, so
    // it stops here.
    ASSERT_GT(old->getPageCount(), 1);
    EXPECT_EQ(second->getFontAtlas(), old);
    std::vector<Px> before;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) before.push_back(pixelAt(x, y));
    }

    int purges = 0;
    int resets = 0;
    // The listeners only count. They capture the local counters by reference, which is why both
    // are removed before the test returns.
    auto* onPurge = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom*) { ++purges; });
    auto* onReset = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [&](EventCustom*) { ++resets; });
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(onPurge, 5);
    dispatcher->addEventListenerWithFixedPriority(onReset, 5);
    Director::getInstance()->purgeCachedData();
    dispatcher->removeEventListener(onPurge);
    dispatcher->removeEventListener(onReset);
    // Two labels use the purged atlas, yet the event comes once, since it is sent for the atlas
    // and not for its holders.
    EXPECT_EQ(purges, 1) << "only the multi-page TrueType atlas purges";
    EXPECT_EQ(resets, 1);

    EXPECT_EQ(single->getFontAtlas(), singleAtlas);
    // The labels are compared with each other and not with old: a new atlas may be allocated at
    // the address of a freed one, so a different pointer is no sure sign.
    EXPECT_EQ(first->getFontAtlas(), second->getFontAtlas()) << "both refetched the same fresh atlas";
    EXPECT_EQ(first->getLetter(1), letter) << "letters are bound again";

    drawFrame(root);
    std::vector<Px> after;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) after.push_back(pixelAt(x, y));
    }
    // The frames are compared without tolerance: a glyph packed elsewhere in the new atlas must
    // still come out pixel for pixel.
    EXPECT_EQ(before, after);
}

} // namespace
} // namespace testing
} // namespace tessera
