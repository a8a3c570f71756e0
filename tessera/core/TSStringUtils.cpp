#include "tessera/core/TSStringUtils.h"

#include <cstring>
#include <vector>

namespace tessera {

namespace {

// Continuation bytes that follow a lead byte. Leads past 0xF4 give lengths that are
// never legal, so the sequence is rejected rather than misread.
int trailingBytes(UTF8 lead) {
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// Subtracted after accumulating n + 1 bytes: removes the lead and continuation marks.
constexpr UTF32 kOffsets[] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                              0x03C82080UL, 0xFA082080UL, 0x82082080UL};
static_assert(sizeof(kOffsets) / sizeof(kOffsets[0]) == 6, "one offset per sequence length");

constexpr UTF32 kReplacement = 0xFFFD;
constexpr UTF32 kMaxBmp = 0xFFFF;
constexpr UTF32 kMaxLegal = 0x10FFFF;
constexpr UTF32 kSurrogateLow = 0xD800;
constexpr UTF32 kSurrogateHigh = 0xDFFF;

UTF32 accumulate(const UTF8*& s, int n) {
    UTF32 ch = 0;
    for (int i = 0; i <= n; ++i) ch = (ch << 6) + *s++;
    return ch - kOffsets[n];
}

bool isSurrogate(UTF32 ch) { return ch >= kSurrogateLow && ch <= kSurrogateHigh; }

// Reads the next legal sequence: kConversionOK with its value in *ch, or the result
// that stops a conversion (source untouched).
UnicodeConversionResult nextCharacter(const UTF8*& s, const UTF8* end, UTF32* ch) {
    const int n = trailingBytes(*s);
    if (n >= end - s) return kSourceExhausted;
    if (!isValidUtf8Sequence(s, n + 1)) return kSourceIllegal;
    *ch = accumulate(s, n);
    return kConversionOK;
}

// Length of the legal sequence at p, or 0 when it is illegal or runs past end.
int legalSequenceLength(const UTF8* p, const UTF8* end) {
    const int length = trailingBytes(*p) + 1;
    if (length > end - p || !isValidUtf8Sequence(p, length)) return 0;
    return length;
}

// The loop shared by the UTF-16 and UTF-32 conversions. Surrogates are handled here;
// `put` writes any other character and returns false to stop with that character
// unread, `result` saying why. A stop leaves *source at the first unread byte.
template <typename Unit, typename Put>
UnicodeConversionResult convertFromUtf8(const UTF8** source, const UTF8* sourceEnd, Unit** target,
                                        Unit* targetEnd, UnicodeConversionFlags flags, Put put) {
    UnicodeConversionResult result = kConversionOK;
    const UTF8* s = *source;
    Unit* t = *target;
    while (s < sourceEnd) {
        const UTF8* start = s;
        UTF32 ch = 0;
        result = nextCharacter(s, sourceEnd, &ch);
        if (result != kConversionOK) break;
        bool written = true;
        if (t >= targetEnd) {
            result = kTargetExhausted;
            written = false;
        } else if (isSurrogate(ch)) {
            if (flags == kStrictConversion) {
                result = kSourceIllegal;
                written = false;
            } else {
                *t++ = kReplacement;
            }
        } else {
            written = put(ch, t, result);
        }
        if (!written) {
            s = start;
            break;
        }
    }
    *source = s;
    *target = t;
    return result;
}

// Converts all of `source` into the buffer at *result, advancing it past the units
// written; on illegal input *errorPosition points at the offending byte.
template <typename Unit>
bool convertStrictly(UnicodeConversionResult (*convert)(const UTF8**, const UTF8*, Unit**, Unit*,
                                                        UnicodeConversionFlags),
                     const std::string& source, char** result, const UTF8** errorPosition) {
    const UTF8* s = reinterpret_cast<const UTF8*>(source.data());
    Unit* t = reinterpret_cast<Unit*>(*result);
    if (convert(&s, s + source.size(), &t, t + source.size(), kStrictConversion) != kConversionOK) {
        *errorPosition = s;
        return false;
    }
    *result = reinterpret_cast<char*>(t);
    return true;
}

} // namespace

bool isValidUtf8Sequence(const UTF8* source, int length) {
    if (length < 1 || length > 4) return false;
    const UTF8* p = source + length;
    UTF8 a;
    switch (length) {
    case 4:
        if ((a = *--p) < 0x80 || a > 0xBF) return false;
        [[fallthrough]];
    case 3:
        if ((a = *--p) < 0x80 || a > 0xBF) return false;
        [[fallthrough]];
    case 2:
        if ((a = *--p) > 0xBF) return false;
        switch (*source) {
        case 0xE0: if (a < 0xA0) return false; break;  // overlong
        case 0xED: if (a > 0x9F) return false; break;  // surrogates
        case 0xF0: if (a < 0x90) return false; break;  // overlong
        case 0xF4: if (a > 0x8F) return false; break;  // past U+10FFFF
        default: if (a < 0x80) return false;
        }
        [[fallthrough]];
    case 1:
        if (*source >= 0x80 && *source < 0xC2) return false;
    }
    return *source <= 0xF4;
}

bool isValidUtf8Text(const UTF8** source, const UTF8* sourceEnd) {
    while (*source != sourceEnd) {
        const int length = legalSequenceLength(*source, sourceEnd);
        if (length == 0) return false;
        *source += length;
    }
    return true;
}

int countUtf8Characters(const UTF8* utf8) {
    const UTF8* p = utf8;
    const UTF8* end = utf8 + std::strlen(reinterpret_cast<const char*>(utf8));
    int count = 0;
    while (p < end) {
        const int length = legalSequenceLength(p, end);
        if (length == 0) return 0;
        p += length;
        ++count;
    }
    return count;
}

UnicodeConversionResult convertUtf8ToUtf16Units(const UTF8** source, const UTF8* sourceEnd,
                                                UTF16** target, UTF16* targetEnd,
                                                UnicodeConversionFlags flags) {
    return convertFromUtf8(source, sourceEnd, target, targetEnd, flags,
                           [targetEnd, flags](UTF32 ch, UTF16*& t, UnicodeConversionResult& result) {
                               if (ch <= kMaxBmp) {
                                   *t++ = static_cast<UTF16>(ch);
                                   return true;
                               }
                               if (ch > kMaxLegal) {
                                   if (flags == kStrictConversion) {
                                       result = kSourceIllegal;
                                       return false;
                                   }
                                   *t++ = kReplacement;
                                   return true;
                               }
                               if (t + 1 >= targetEnd) {
                                   result = kTargetExhausted;
                                   return false;
                               }
                               ch -= 0x10000;
                               *t++ = static_cast<UTF16>((ch >> 10) + 0xD800);
                               *t++ = static_cast<UTF16>((ch & 0x3FF) + 0xDC00);
                               return true;
                           });
}

UnicodeConversionResult convertUtf8ToUtf32Units(const UTF8** source, const UTF8* sourceEnd,
                                                UTF32** target, UTF32* targetEnd,
                                                UnicodeConversionFlags flags) {
    return convertFromUtf8(source, sourceEnd, target, targetEnd, flags,
                           [](UTF32 ch, UTF32*& t, UnicodeConversionResult& result) {
                               if (ch > kMaxLegal) {
                                   // Reported, but the conversion goes on.
                                   result = kSourceIllegal;
                                   ch = kReplacement;
                               }
                               *t++ = ch;
                               return true;
                           });
}

bool convertUtf8ToWideUnits(int width, const std::string& source, char** result,
                            const UTF8** errorPosition) {
    const UTF8* begin = reinterpret_cast<const UTF8*>(source.data());
    const UTF8* end = begin + source.size();
    const UTF8* s = begin;
    // Every width yields at most one unit per input byte, so source.size() units
    // bound the output.
    switch (width) {
    case 1:
        if (!isValidUtf8Text(&s, end)) {
            *errorPosition = s;
            return false;
        }
        std::memcpy(*result, begin, source.size());
        *result += source.size();
        return true;
    case 2:
        return convertStrictly(convertUtf8ToUtf16Units, source, result, errorPosition);
    case 4:
        return convertStrictly(convertUtf8ToUtf32Units, source, result, errorPosition);
    default:
        return true;
    }
}

namespace StringUtils {

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16) {
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }
    std::vector<UTF16> units(utf8.size() + 1, 0);
    char* cursor = reinterpret_cast<char*>(units.data());
    const UTF8* errorPosition = nullptr;
    if (!convertUtf8ToWideUnits(2, utf8, &cursor, &errorPosition)) return false;
    // Up to the first zero unit: an embedded NUL ends the text.
    outUtf16.assign(units.data());
    return true;
}

int getCharacterCountInUTF8String(const std::string& utf8) {
    return countUtf8Characters(reinterpret_cast<const UTF8*>(utf8.c_str()));
}

bool isUnicodeSpace(char16_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 ||
           ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 ||
           ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

bool isCJKUnicode(char16_t ch) {
    return (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x30FF) ||
           (ch >= 0x3100 && ch <= 0x31BF) || (ch >= 0x31C0 && ch <= 0x4DFF) ||
           (ch >= 0x4E00 && ch <= 0x9FBF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F);
}

} // namespace StringUtils

} // namespace tessera
