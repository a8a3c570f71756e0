#pragma once
#include <string>

namespace tessera {

// UTF-8 validation and conversion to UTF-16 and UTF-32, following the Unicode
// Standard's rules for well-formed UTF-8 (no overlongs, no surrogates, nothing past
// U+10FFFF). Nothing here logs; failures are results.

using UTF8 = unsigned char;
using UTF16 = char16_t;
using UTF32 = char32_t;

enum UnicodeConversionResult {
    kConversionOK = 0,
    kSourceExhausted = 1,  // a sequence runs past the end of the input
    kTargetExhausted = 2,  // no room for the next character
    kSourceIllegal = 3,
};

enum UnicodeConversionFlags {
    kStrictConversion = 0,   // surrogate code points are errors
    kLenientConversion = 1,  // surrogate code points become U+FFFD
};

// One sequence of `length` bytes (1 to 4) starting at its lead byte.
bool isValidUtf8Sequence(const UTF8* source, int length);
// Advances *source over legal sequences; false with *source at the first bad one.
bool isValidUtf8Text(const UTF8** source, const UTF8* sourceEnd);
// Characters in a NUL-terminated text; 0 when any sequence is illegal or cut short.
int countUtf8Characters(const UTF8* utf8);

// Convert until the input ends or a result other than kConversionOK stops them;
// *source and *target are left after the last complete character.
UnicodeConversionResult convertUtf8ToUtf16Units(const UTF8** source, const UTF8* sourceEnd,
                                                UTF16** target, UTF16* targetEnd,
                                                UnicodeConversionFlags flags);
UnicodeConversionResult convertUtf8ToUtf32Units(const UTF8** source, const UTF8* sourceEnd,
                                                UTF32** target, UTF32* targetEnd,
                                                UnicodeConversionFlags flags);

// Strict conversion of `source` into units of `width` bytes (1, 2 or 4) at *result.
// The buffer must hold source.size() units: no width ever needs more. On success
// *result is advanced past the output; on failure *errorPosition is the offending
// input byte. Other widths do nothing and return true.
bool convertUtf8ToWideUnits(int width, const std::string& source, char** result,
                            const UTF8** errorPosition);

namespace StringUtils {

// False (output untouched) when utf8 is not legal UTF-8. An embedded NUL ends the text.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);
// Characters up to the first NUL; 0 when the text is not legal UTF-8.
int getCharacterCountInUTF8String(const std::string& utf8);
// The Unicode White_Space set.
bool isUnicodeSpace(char16_t ch);
// CJK ideographs, kana, hangul and their punctuation blocks, for line breaking.
bool isCJKUnicode(char16_t ch);

} // namespace StringUtils

} // namespace tessera
