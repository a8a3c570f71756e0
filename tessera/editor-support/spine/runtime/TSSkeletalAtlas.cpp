/*
 * Parses atlas text into pages and regions and finds regions by name. createAtlasFromFile reads
 * the text and hands it, with the file's directory, to createAtlas, which works line by line. A
 * page line loads its texture at once, because the region lines after it need the page's size for
 * their texture coordinates. A bad line disposes what was built so far and returns null with a
 * message. The atlas owns its pages and regions, so a pointer from findAtlasRegion is good only
 * until disposeAtlas.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tessera/editor-support/spine/runtime/TSSkeletal.h"

namespace tessera {
namespace skeletal {

namespace {

// Region sizes and places are pixels of one page; anything larger is a damaged file.
constexpr long kSkeletalAtlasMaxCoordinate = 1L << 16;

bool skeletalAtlasIsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Whitespace-separated tokens of one line.
Vec<Str> skeletalAtlasTokens(const char* begin, const char* end) {
    Vec<Str> tokens;
    const char* p = begin;
    while (p < end) {
        while (p < end && skeletalAtlasIsSpace(*p)) ++p;
        const char* start = p;
        while (p < end && !skeletalAtlasIsSpace(*p)) ++p;
        // Trailing blanks leave p equal to start, so no empty token is stored and createAtlas may
        // read tokens[0][0].
        if (p > start) tokens.emplace_back(start, p);
    }
    return tokens;
}

// Digits only, so "-1" and "1.5" are refused. The cap of nine characters keeps the value at or
// below 999999999, which strtol can return even where long has 32 bits. The output is written only
// on success.
bool skeletalAtlasParseCoordinate(const Str& token, int* out) {
    if (token.empty() || token.size() > 9) return false;
    for (char c : token) {
        if (c < '0' || c > '9') return false;
    }
    const long value = std::strtol(token.c_str(), nullptr, 10);
    if (value > kSkeletalAtlasMaxCoordinate) return false;
    *out = static_cast<int>(value);
    return true;
}

void skeletalAtlasFail(std::string* error, int lineNumber, const char* what) {
    if (error == nullptr) return;
    *error = "atlas line " + std::to_string(lineNumber) + ": " + what;
}

} // namespace

Atlas* createAtlas(const char* text, size_t length, const char* directory, void* rendererObject,
                   std::string* error) {
    Atlas* atlas = runtimeNew<Atlas>();
    if (atlas == nullptr) return nullptr;
    atlas->rendererObject = rendererObject;
    const char* p = text;
    const char* end = text + length;
    int lineNumber = 0;
    while (p < end) {
        ++lineNumber;
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        // The last line may lack a newline.
        if (lineEnd == nullptr) lineEnd = end;
        Vec<Str> tokens = skeletalAtlasTokens(p, lineEnd);
        const char* lineStart = p;
        // Advance before the line is handled, so that each continue below moves on to the next
        // line.
        p = lineEnd < end ? lineEnd + 1 : end;
        if (tokens.empty() || tokens[0][0] == '#') continue;
        if (tokens[0] == "page") {
            // The name is the rest of the line: image names may hold blanks.
            const char* nameStart = lineStart;
            while (skeletalAtlasIsSpace(*nameStart)) ++nameStart;
            nameStart += 4;
            while (nameStart < lineEnd && skeletalAtlasIsSpace(*nameStart)) ++nameStart;
            const char* nameEnd = lineEnd;
            while (nameEnd > nameStart && skeletalAtlasIsSpace(nameEnd[-1])) --nameEnd;
            // A zero byte inside the name would cut the path short once it is passed on as a C
            // string.
            if (nameEnd == nameStart || std::memchr(nameStart, '\0', size_t(nameEnd - nameStart)) != nullptr) {
                skeletalAtlasFail(error, lineNumber, "page without an image name");
                disposeAtlas(atlas);
                return nullptr;
            }
            AtlasPage* page = runtimeNew<AtlasPage>();
            page->name.assign(nameStart, nameEnd);
            // The page joins the atlas before its texture loads, so disposeAtlas also frees it
            // when loading fails.
            atlas->pages.push_back(page);
            Str path(directory != nullptr ? directory : "");
            path += page->name;
            createAtlasPageTexture(page, path.c_str());
            // A size that is not positive means the load failed. Stopping here also keeps the
            // divisions for u and v from dividing by zero.
            if (page->width <= 0 || page->height <= 0) {
                skeletalAtlasFail(error, lineNumber, ("cannot load page image " + std::string(path.c_str())).c_str());
                disposeAtlas(atlas);
                return nullptr;
            }
            continue;
        }
        if (tokens[0] == "region") {
            AtlasRegion region;
            // Exactly six tokens, so a region name, unlike a page name, cannot hold blanks.
            if (tokens.size() != 6 || !skeletalAtlasParseCoordinate(tokens[2], &region.x) ||
                !skeletalAtlasParseCoordinate(tokens[3], &region.y) || !skeletalAtlasParseCoordinate(tokens[4], &region.width) ||
                !skeletalAtlasParseCoordinate(tokens[5], &region.height)) {
                skeletalAtlasFail(error, lineNumber, "expected: region NAME X Y WIDTH HEIGHT");
                disposeAtlas(atlas);
                return nullptr;
            }
            if (atlas->pages.empty()) {
                skeletalAtlasFail(error, lineNumber, "region before any page");
                disposeAtlas(atlas);
                return nullptr;
            }
            AtlasPage* page = atlas->pages.back();
            // Both terms are at most 65536, so the sums cannot overflow an int. A region may touch
            // the page's right or bottom edge.
            if (region.x + region.width > page->width || region.y + region.height > page->height) {
                skeletalAtlasFail(error, lineNumber, "region outside its page");
                disposeAtlas(atlas);
                return nullptr;
            }
            AtlasRegion* stored = runtimeNew<AtlasRegion>();
            stored->name = tokens[1];
            stored->page = page;
            stored->x = region.x;
            stored->y = region.y;
            stored->width = region.width;
            stored->height = region.height;
            // Pixels become fractions of the page: x 64 and width 32 on a page 256 wide give u
            // 0.25 and u2 0.375.
            stored->u = float(region.x) / float(page->width);
            stored->v = float(region.y) / float(page->height);
            stored->u2 = float(region.x + region.width) / float(page->width);
            stored->v2 = float(region.y + region.height) / float(page->height);
            atlas->regions.push_back(stored);
            continue;
        }
        skeletalAtlasFail(error, lineNumber, ("unknown line '" + std::string(tokens[0].c_str()) + "'").c_str());
        disposeAtlas(atlas);
        return nullptr;
    }
    return atlas;
}

Atlas* createAtlasFromFile(const char* path, void* rendererObject, std::string* error) {
    int length = 0;
    char* text = readFile(path, &length);
    if (text == nullptr) {
        if (error != nullptr) *error = std::string("Unable to read atlas file: ") + path;
        return nullptr;
    }
    const char* slash = std::strrchr(path, '/');
    // Keeps the slash, so page names can be appended directly: "data/hero.atlas" gives "data/".
    // Without a slash the directory is empty.
    Str directory(path, slash != nullptr ? size_t(slash - path + 1) : 0);
    std::string reason;
    Atlas* atlas = createAtlas(text, size_t(length), directory.c_str(), rendererObject, &reason);
    runtimeFree(text);
    if (atlas == nullptr && error != nullptr) *error = std::string(path) + ": " + reason;
    return atlas;
}

void disposeAtlas(Atlas* atlas) {
    if (atlas == nullptr) return;
    for (AtlasPage* page : atlas->pages) {
        // A page whose texture never loaded may have no renderer object to release.
        if (page->rendererObject != nullptr) disposeAtlasPageTexture(page);
        runtimeDelete(page);
    }
    for (AtlasRegion* region : atlas->regions) runtimeDelete(region);
    runtimeDelete(atlas);
}

AtlasRegion* findAtlasRegion(const Atlas* atlas, const char* name) {
    if (atlas == nullptr || name == nullptr) return nullptr;
    for (AtlasRegion* region : atlas->regions) {
        // Names are not checked for repeats when parsing; the first region in file order wins.
        if (region->name == name) return region;
    }
    return nullptr;
}

} // namespace skeletal
} // namespace tessera
