/*
 * Tests the UTF-8 routines at two levels: the StringUtils calls that work on whole strings, and
 * the lower converters that move a source and a target pointer. The string calls are
 * all-or-nothing, while the pointer converters stop at a character boundary and leave both
 * pointers there. Most inputs sit on a limit, such as the last legal code point, the edge of the
 * surrogates or a sequence cut short.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessera/core/TSStringUtils.h"

using namespace tessera;

namespace {
// The pointer stays valid only while the string lives unchanged, so callers pass named strings and
// not temporaries whose pointer they keep.
const UTF8* bytes(const std::string& s) { return reinterpret_cast<const UTF8*>(s.data()); }
} // namespace

// Ill-formed text counts as 0, even after good characters, so 0 alone does not tell an empty
// string from a bad one. The last row gives 2 because the bad byte lies behind the NUL and is
// never reached; its explicit length keeps that NUL inside the string.
TEST(Unicode, CharacterCount) {
    struct Case {
        std::string text;
        int count;
    };
    const Case cases[] = {
        {"a\xC3\xA9\xE4\xB8\xAD", 3},         // a, é, 中
        {"\xF0\x9F\x98\x80!", 2},             // U+1F600 and '!'
        {"", 0},
        {"\xC3", 0},                          // cut short
        {"\xC0\x80", 0},                      // overlong NUL
        {"ok\xE4\xB8", 0},                    // cut short after good text
        {"\xF4\x90\x80\x80", 0},              // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", 0},          // five-byte form
        {"\x80", 0},                          // stray continuation byte
        {std::string("ab\0\xFF", 4), 2},      // counting stops at the NUL
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(c.text), c.count)
            << ::testing::PrintToString(c.text);
    }
}

// Code points above U+FFFF become a surrogate pair. For U+1F600, subtracting 0x10000 leaves
// 0xF600; its upper bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
TEST(Unicode, UTF8ToUTF16Converts) {
    struct Case {
        std::string text;
        std::u16string expected;
    };
    const Case cases[] = {
        {"a\xC3\xA9\xE4\xB8\xAD", u"a\u00E9\u4E2D"},
        {"\xF0\x9F\x98\x80", std::u16string{0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", std::u16string{0xDBFF, 0xDFFF}},  // U+10FFFF
        {"\xEF\xBF\xBF", std::u16string{0xFFFF}},
        {"\xEE\x80\x80", std::u16string{0xE000}},  // first code point after the surrogates
        {std::string("ab\0c", 4), u"ab"},
        {"", u""},
    };
    for (const Case& c : cases) {
        // Starting with old content shows that a successful call replaces the output instead of
        // appending, even when the input is empty.
        std::u16string out = u"stale";
        EXPECT_TRUE(StringUtils::UTF8ToUTF16(c.text, out)) << ::testing::PrintToString(c.text);
        EXPECT_EQ(out, c.expected) << ::testing::PrintToString(c.text);
    }
}

// Failure leaves the caller's string untouched. The row that begins with "ok" shows that a good
// prefix is not delivered either.
TEST(Unicode, UTF8ToUTF16RejectsIllFormedTextAndKeepsOutput) {
    const std::string bad[] = {
        "\xED\xA0\x80",          // encoded surrogate
        "\xC0\x80",              // overlong two-byte
        "\xE0\x9F\xBF",          // overlong three-byte
        "\xF0\x8F\xBF\xBF",      // overlong four-byte
        "\xF4\x90\x80\x80",      // past U+10FFFF
        "ok\xE4\xB8",            // cut short
        "\xE4\x41\xAD",          // bad continuation byte
        "\xFE",                  // never legal
    };
    for (const std::string& text : bad) {
        std::u16string out = u"kept";
        EXPECT_FALSE(StringUtils::UTF8ToUTF16(text, out)) << ::testing::PrintToString(text);
        EXPECT_EQ(out, u"kept");
    }
}

// The text is 7 bytes and needs 5 units: a, b, two for the pair, and c. With room for 3, one unit
// is left after "ab", so the pair is not split and both pointers stay at 2. With room for 4 the
// pair fits and c does not, leaving 6 bytes consumed.
TEST(Unicode, ConversionStopsWithPointersAfterLastCompleteCharacter) {
    const std::string text = "ab\xF0\x9F\x98\x80" "c";
    struct Case {
        const char* what;
        size_t room;
        UnicodeConversionResult result;
        size_t consumed;
        size_t written;
    };
    const Case cases[] = {
        {"room for all", 5, kConversionOK, 7, 5},
        {"pair does not fit", 3, kTargetExhausted, 2, 2},
        {"no room after pair", 4, kTargetExhausted, 6, 4},
        {"no room at all", 0, kTargetExhausted, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<UTF16> out(8, 0);
        const UTF8* s = bytes(text);
        UTF16* t = out.data();
        EXPECT_EQ(convertUtf8ToUtf16Units(&s, s + text.size(), &t, out.data() + c.room, kStrictConversion),
                  c.result);
        EXPECT_EQ(static_cast<size_t>(s - bytes(text)), c.consumed);
        EXPECT_EQ(static_cast<size_t>(t - out.data()), c.written);
    }

    std::vector<UTF16> out(8, 0);
    const std::string cut = "a\xE4\xB8";
    const UTF8* s = bytes(cut);
    UTF16* t = out.data();
    EXPECT_EQ(convertUtf8ToUtf16Units(&s, s + cut.size(), &t, t + 8, kStrictConversion), kSourceExhausted);
    // The source pointer rests on the first byte of the unfinished character, not at the end of
    // the input, so a caller could resume from there once more bytes arrive.
    EXPECT_EQ(s, bytes(cut) + 1);
    EXPECT_EQ(t, out.data() + 1);

    const std::string illegal = "a\xC0\x80z";
    s = bytes(illegal);
    t = out.data();
    // Lenient mode does not relax this check: an overlong form is still illegal, and the pointer
    // stops just before it.
    EXPECT_EQ(convertUtf8ToUtf16Units(&s, s + illegal.size(), &t, t + 8, kLenientConversion), kSourceIllegal);
    EXPECT_EQ(s, bytes(illegal) + 1);
}

TEST(Unicode, ConvertsToUtf32) {
    const std::string text = "a\xF0\x9F\x98\x80\xE4\xB8\xAD";
    // A code point takes at least one byte of UTF-8, so one unit per input byte is always enough
    // room.
    std::vector<UTF32> out(text.size(), 0);
    const UTF8* s = bytes(text);
    UTF32* t = out.data();
    EXPECT_EQ(convertUtf8ToUtf32Units(&s, s + text.size(), &t, t + out.size(), kStrictConversion), kConversionOK);
    ASSERT_EQ(t - out.data(), 3);
    EXPECT_EQ(out[0], U'a');
    EXPECT_EQ(out[1], U'\U0001F600');
    EXPECT_EQ(out[2], U'\u4E2D');
}

// The first argument is the unit size in bytes. For two characters in three bytes, width 1
// advances the cursor by 3 and width 4 by 2 × 4 = 8. Width 3 matches no encoding, yet returns true
// and writes nothing, so success alone does not prove there is output.
TEST(Unicode, WideUnitsByWidth) {
    const std::string text = "h\xC3\xA9";
    std::vector<char> buffer(text.size() * 4, 0);
    const UTF8* error = nullptr;

    char* cursor = buffer.data();
    EXPECT_TRUE(convertUtf8ToWideUnits(1, text, &cursor, &error));
    EXPECT_EQ(cursor - buffer.data(), 3);
    EXPECT_EQ(std::string(buffer.data(), 3), text);

    cursor = buffer.data();
    EXPECT_TRUE(convertUtf8ToWideUnits(4, text, &cursor, &error));
    EXPECT_EQ(cursor - buffer.data(), 8);

    cursor = buffer.data();
    EXPECT_TRUE(convertUtf8ToWideUnits(3, text, &cursor, &error));
    EXPECT_EQ(cursor, buffer.data());

    const std::string bad = "ok\xC3";
    for (int width : {1, 2, 4}) {
        SCOPED_TRACE(width);
        cursor = buffer.data();
        error = nullptr;
        EXPECT_FALSE(convertUtf8ToWideUnits(width, bad, &cursor, &error));
        // On failure the error pointer marks the start of the bad sequence, offset 2 here, and the
        // cursor does not move, even though "ok" was convertible.
        EXPECT_EQ(error, bytes(bad) + 2);
        EXPECT_EQ(cursor, buffer.data());
    }
}

// A sequence can have the right shape and still be refused: 0xC1 could only start an overlong
// form, and 0xF5 would lead past U+10FFFF.
TEST(Unicode, ValidSequencesAndText) {
    EXPECT_TRUE(isValidUtf8Sequence(bytes("\xF4\x8F\xBF\xBF"), 4));
    EXPECT_FALSE(isValidUtf8Sequence(bytes("\xF8\x88\x80\x80\x80"), 5));
    EXPECT_FALSE(isValidUtf8Sequence(bytes("\xC1\xBF"), 2));
    EXPECT_FALSE(isValidUtf8Sequence(bytes("\xF5\x80\x80\x80"), 4));

    const std::string text = "ab\xE4\xB8\xAD\xFF" "cd";
    const UTF8* s = bytes(text);
    EXPECT_FALSE(isValidUtf8Text(&s, s + text.size()));
    // On failure the pointer is left at the first bad byte: 2 for "ab" plus 3 for the next
    // character makes 5. Checking only those 5 bytes then succeeds.
    EXPECT_EQ(s, bytes(text) + 5);
    s = bytes(text);
    EXPECT_TRUE(isValidUtf8Text(&s, s + 5));
}

// The values sit mostly on both sides of range edges, such as 0x200A and 0x200B for spaces or
// 0x9FBF and 0x9FC0 for CJK, so a limit shifted by one fails. Both functions take a single UTF-16
// unit, and the surrogate half 0xD83D does not count as CJK.
TEST(Unicode, SpaceAndCJKClasses) {
    const char16_t spaces[] = {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A,
                               0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char16_t ch : spaces) EXPECT_TRUE(StringUtils::isUnicodeSpace(ch)) << int(ch);
    const char16_t notSpaces[] = {0x08, 0x0E, 'a', 0x200B, 0x180E, 0xFEFF, 0x3001};
    for (char16_t ch : notSpaces) EXPECT_FALSE(StringUtils::isUnicodeSpace(ch)) << int(ch);

    const char16_t cjk[] = {0x2E80, 0x2FDF, 0x3042, 0x30FF, 0x4E2D, 0x9FBF, 0xAC00, 0xD7AF, 0xF900, 0xFE4F};
    for (char16_t ch : cjk) EXPECT_TRUE(StringUtils::isCJKUnicode(ch)) << int(ch);
    const char16_t notCjk[] = {'a', 0x2E7F, 0x2FE0, 0x9FC0, 0xD7B0, 0xFB00, 0xFE50, 0xD83D};
    for (char16_t ch : notCjk) EXPECT_FALSE(StringUtils::isCJKUnicode(ch)) << int(ch);
}
