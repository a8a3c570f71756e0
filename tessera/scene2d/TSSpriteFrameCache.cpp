/*
 * Turns sprite-sheet property lists into sprite frames and hands them out by name or alias from
 * one shared table. A load resolves the sheet's path, gets its texture, then walks the frame
 * entries: an entry is read by the rules of the sheet's format, may gain a polygon mesh and
 * nine-patch insets, and is stored under its name. The names of loaded sheets are kept beside the
 * frames so that a repeated load is skipped, which is why dropping single or unused frames also
 * forgets those names. A reload replaces frame objects instead of changing them.
 */
#include "tessera/scene2d/TSSpriteFrameCache.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "tessera/core/TSEngineServices.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/TSNinePatchImageParser.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSPolygonInfo.h"

namespace tessera {

namespace {

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// Integer lists of polygon sheets: split at every single space, so "1  2" reads 1, 0, 2.
std::vector<int> parseIntegerList(const std::string& text) {
    std::vector<int> result;
    size_t start = 0;
    for (;;) {
        const size_t space = text.find(' ', start);
        // On the last number `space` is npos, and the huge count this gives makes substr run to
        // the end of the text. atoi turns a piece without digits into 0, so the result has one
        // entry more than the text has spaces, and an empty text still gives one 0.
        result.push_back(std::atoi(text.substr(start, space - start).c_str()));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return result;
}

// The mesh of a format-3 entry. A sheet whose lists disagree (too few UVs, an index past
// the last vertex, an odd count, no texture size) gets no mesh rather than one that reads
// out of bounds.
void setPolygonMesh(SpriteFrame* frame, const ValueMap& frameDict, const Size& spriteSize, const Size& textureSize) {
    const std::vector<int> vertices = parseIntegerList(valueForKey(frameDict, "vertices").asString());
    const std::vector<int> uvs = parseIntegerList(valueForKey(frameDict, "verticesUV").asString());
    const std::vector<int> triangles = parseIntegerList(valueForKey(frameDict, "triangles").asString());
    const size_t vertexCount = vertices.size() / 2;
    // Vertices and UVs are flat x, y pairs, so vertex i sits at 2i and 2i + 1 in both lists. UVs
    // beyond the vertex count are ignored, and a texture size of zero is refused because the UVs
    // are divided by it below.
    if (vertices.size() % 2 != 0 || uvs.size() < vertices.size() || textureSize.width <= 0 ||
        textureSize.height <= 0) {
        return;
    }
    for (int index : triangles) {
        if (index < 0 || static_cast<size_t>(index) >= vertexCount) return;
    }

    const float s = EngineServices::getInstance()->getContentScaleFactor();
    std::vector<V3F_C4B_T2F> verts(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        // Sheet vertices are pixels counted from the top, mesh vertices are points counted from
        // the bottom. With a sprite 64 pixels high and a scale factor of 2, the sheet vertex (10,
        // 20) becomes (10 / 2, (64 - 20) / 2) = (5, 22).
        verts[i].vertices = Vec3(vertices[2 * i] / s, (spriteSize.height - vertices[2 * i + 1]) / s, 0.0f);
        verts[i].colors = Color4B::WHITE;
        verts[i].texCoords = Tex2F(uvs[2 * i] / textureSize.width, uvs[2 * i + 1] / textureSize.height);
    }
    std::vector<unsigned short> indices(triangles.begin(), triangles.end());

    // A view of the local arrays; the frame's copy owns its own.
    TrianglesCommand::Triangles triangleView;
    triangleView.verts = verts.data();
    triangleView.indices = indices.data();
    triangleView.vertCount = static_cast<ssize_t>(vertexCount);
    triangleView.indexCount = static_cast<ssize_t>(indices.size());
    PolygonInfo info;
    info.setTriangles(triangleView);
    info.rect = Rect(0, 0, spriteSize.width, spriteSize.height);
    frame->setPolygonInfo(info);
}

int sheetFormat(const ValueMap& dictionary, Size* textureSize) {
    auto metadata = dictionary.find("metadata");
    if (metadata == dictionary.end() || metadata->second.getType() != Value::Type::MAP) return 0;
    const ValueMap& meta = metadata->second.asValueMap();
    if (textureSize != nullptr) *textureSize = SizeFromString(valueForKey(meta, "size").asString());
    return valueForKey(meta, "format").asInt();
}

// The sheet's texture: "textureFileName" beside the sheet, else the sheet's own name with
// its extension replaced by ".png" (appended when it has none).
std::string texturePathOf(const ValueMap& dictionary, const std::string& plist) {
    auto metadata = dictionary.find("metadata");
    if (metadata != dictionary.end() && metadata->second.getType() == Value::Type::MAP) {
        const std::string name = valueForKey(metadata->second.asValueMap(), "textureFileName").asString();
        if (!name.empty()) return FileUtils::getInstance()->fullPathFromRelativeFile(name, plist);
    }
    std::string path = plist;
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // The dot must come after the last slash to be an extension: "ui/hero.plist" becomes
    // "ui/hero.png", while in "v1.2/hero" the dot belongs to the folder and the result is
    // "v1.2/hero.png".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path + ".png";
}

TextureCache* textureCache() { return EngineServices::getInstance()->getTextureCache(); }

// Full path of an existing sheet, or empty.
std::string existingPath(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(plist);
    if (fullPath.empty() || !files->isFileExist(fullPath)) return std::string();
    return fullPath;
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (s_sharedSpriteFrameCache == nullptr) {
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedSpriteFrameCache != nullptr) s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() { TS_SAFE_RELEASE_NULL(s_sharedSpriteFrameCache); }

SpriteFrameCache::SpriteFrameCache() {}

SpriteFrameCache::~SpriteFrameCache() {}

bool SpriteFrameCache::init() {
    _spriteFrames.reserve(20);
    _spriteFramesAliases.reserve(20);
    _loadedFileNames.clear();
    return true;
}

// Reads one entry by the key names its format uses and passes pixel values to the matching
// SpriteFrame factory. The caller does not own the result and keeps it by storing it in
// _spriteFrames. Format 3 also records the entry's aliases, a side effect that happens on a reload
// too.
SpriteFrame* SpriteFrameCache::makeFrame(const ValueMap& frameDict, int format, Texture2D* texture,
                                         const std::string& name) {
    switch (format) {
    case 0: {
        const Rect rect(valueForKey(frameDict, "x").asFloat(), valueForKey(frameDict, "y").asFloat(),
                        valueForKey(frameDict, "width").asFloat(), valueForKey(frameDict, "height").asFloat());
        const Vec2 offset(valueForKey(frameDict, "offsetX").asFloat(), valueForKey(frameDict, "offsetY").asFloat());
        const Size original(static_cast<float>(std::abs(valueForKey(frameDict, "originalWidth").asInt())),
                            static_cast<float>(std::abs(valueForKey(frameDict, "originalHeight").asInt())));
        return SpriteFrame::createWithTexture(texture, rect, false, offset, original);
    }
    case 1:
    case 2: {
        const Rect rect = RectFromString(valueForKey(frameDict, "frame").asString());
        const bool rotated = format == 2 && valueForKey(frameDict, "rotated").asBool();
        const Vec2 offset = PointFromString(valueForKey(frameDict, "offset").asString());
        const Size original = SizeFromString(valueForKey(frameDict, "sourceSize").asString());
        return SpriteFrame::createWithTexture(texture, rect, rotated, offset, original);
    }
    case 3: {
        const Size spriteSize = SizeFromString(valueForKey(frameDict, "spriteSize").asString());
        const Vec2 offset = PointFromString(valueForKey(frameDict, "spriteOffset").asString());
        const Size original = SizeFromString(valueForKey(frameDict, "spriteSourceSize").asString());
        const Rect textureRect = RectFromString(valueForKey(frameDict, "textureRect").asString());
        const bool rotated = valueForKey(frameDict, "textureRotated").asBool();
        const Value& aliases = valueForKey(frameDict, "aliases");
        if (aliases.getType() == Value::Type::VECTOR) {
            for (const Value& alias : aliases.asValueVector()) {
                const std::string aliasName = alias.asString();
                // An alias maps to the frame's name, not to the frame, so it follows a reload that
                // stores a new frame under that name. When two entries claim one alias, the one
                // handled last wins.
                _spriteFramesAliases[aliasName] = Value(name);
            }
        }
        // Only the origin of textureRect is used; the size comes from spriteSize. An entry with
        // textureRect {{100,40},{64,32}} and spriteSize {32,64} gives a rectangle at (100, 40)
        // that is 32 wide and 64 high.
        const Rect rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
        return SpriteFrame::createWithTexture(texture, rect, rotated, offset, original);
    }
    default:
        return nullptr;
    }
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture) {
    auto framesIt = dictionary.find("frames");
    if (framesIt == dictionary.end() || framesIt->second.getType() != Value::Type::MAP) return;
    Size textureSize;
    const int format = sheetFormat(dictionary, &textureSize);

    TextureCache* cache = textureCache();
    const std::string texturePath = cache != nullptr ? cache->getTextureFilePath(texture) : std::string();
    Image* image = nullptr;  // decoded at the first nine-patch frame, freed at the end
    // Remembers a failed decode as well, so a sheet full of nine-patch names tries the image file
    // once, not once for each frame.
    bool imageTried = false;

    for (const auto& entry : framesIt->second.asValueMap()) {
        const std::string& name = entry.first;
        // A name already in the table keeps its frame, so of two sheets with the same frame name
        // the first one loaded wins, and the later entry's aliases are not recorded either.
        if (_spriteFrames.contains(name)) continue;
        if (entry.second.getType() != Value::Type::MAP) continue;
        const ValueMap& frameDict = entry.second.asValueMap();
        SpriteFrame* frame = makeFrame(frameDict, format, texture, name);
        if (frame == nullptr) continue;

        if (format == 3 && frameDict.count("vertices") != 0) {
            setPolygonMesh(frame, frameDict, SizeFromString(valueForKey(frameDict, "spriteSize").asString()),
                           textureSize);
        }
        if (NinePatchImageParser::isNinePatchImage(name) && texture != nullptr) {
            if (!imageTried) {
                imageTried = true;
                image = new (std::nothrow) Image();
                if (image != nullptr && !image->initWithImageFile(texturePath)) TS_SAFE_RELEASE_NULL(image);
            }
            if (image != nullptr) {
                // The parser works on the decoded image, hence the rectangle in pixels. The inset
                // is stored in the texture under this frame, which is why removeUnusedSpriteFrames
                // has to take it out again.
                NinePatchImageParser parser(image, frame->getRectInPixels(), frame->isRotated());
                texture->addSpriteFrameCapInset(frame, parser.parseCapInset());
            }
        }
        _spriteFrames.insert(name, frame);
    }
    TS_SAFE_RELEASE(image);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    const std::string fullPath = existingPath(plist);
    if (fullPath.empty()) return;
    if (isSpriteFramesWithFileLoaded(plist)) return;

    // The sheet's own text can name its texture, so the file is read before the texture is loaded.
    // The name is recorded last: if the texture fails, the sheet stays unrecorded and a later call
    // tries again.
    ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    const std::string texturePath = texturePathOf(dictionary, plist);
    TextureCache* cache = textureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(texturePath) : nullptr;
    if (texture == nullptr) return;
    addSpriteFramesWithDictionary(dictionary, texture);
    _loadedFileNames.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(textureFileName) : nullptr;
    if (texture != nullptr) addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (isSpriteFramesWithFileLoaded(plist)) return;
    const std::string fullPath = existingPath(plist);
    if (fullPath.empty()) return;
    ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    addSpriteFramesWithDictionary(dictionary, texture);
    _loadedFileNames.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture) {
    ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(plistContent.c_str(), static_cast<int>(plistContent.size()));
    addSpriteFramesWithDictionary(dictionary, texture);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    // The comparison is by exact text, so "ui.plist" and "res/ui.plist" count as two sheets even
    // if both lead to the same file.
    return _loadedFileNames.count(plist) != 0;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName) {
    if (frame == nullptr) return;
    _spriteFrames.insert(frameName, frame);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    SpriteFrame* frame = _spriteFrames.at(name);
    if (frame != nullptr) return frame;
    auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) return nullptr;
    // Aliases are followed one step only: the target must be a frame name. If that frame was
    // removed, the second lookup answers null.
    const std::string key = alias->second.asString();
    return key.empty() ? nullptr : _spriteFrames.at(key);
}

// The loaded names have to go with the frames; left behind, they would make the next
// addSpriteFramesWithFile return early and the table would stay empty.
void SpriteFrameCache::removeSpriteFrames() {
    _spriteFrames.clear();
    _spriteFramesAliases.clear();
    _loadedFileNames.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    bool removed = false;
    std::vector<std::string> unused;
    for (const auto& entry : _spriteFrames) {
        SpriteFrame* frame = entry.second;
        // A count of 1 means the table's own reference is the last one. Names are collected first
        // and erased after the loop, since erasing inside it would disturb the iteration.
        if (frame->getReferenceCount() != 1) continue;
        unused.push_back(entry.first);
        // Only the frame's own texture: a frame made from a file name has insets nowhere.
        Texture2D* texture = frame->getTexture();
        if (texture != nullptr) texture->removeSpriteFrameCapInset(frame);
        removed = true;
    }
    _spriteFrames.erase(unused);
    // Frames do not remember their sheet, so the names of all sheets are dropped. Loading one
    // again adds only the frames that are missing.
    if (removed) _loadedFileNames.clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (name.empty()) return;
    auto alias = _spriteFramesAliases.find(name);
    const std::string key = alias != _spriteFramesAliases.end() ? alias->second.asString() : std::string();
    if (!key.empty()) {
        _spriteFrames.erase(key);
        _spriteFramesAliases.erase(key);
    } else {
        _spriteFrames.erase(name);
    }
    _loadedFileNames.clear();
}

// Reads the sheet again to learn which names to remove, so the file must still exist and its
// present content decides. Frames go by name alone, whichever sheet put them there.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    const std::string fullPath = existingPath(plist);
    if (fullPath.empty()) return;
    ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    if (dictionary.empty()) return;
    removeSpriteFramesFromDictionary(dictionary);
    _loadedFileNames.erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent) {
    ValueMap dictionary =
        FileUtils::getInstance()->getValueMapFromData(plistContent.c_str(), static_cast<int>(plistContent.size()));
    if (dictionary.empty()) return;
    removeSpriteFramesFromDictionary(dictionary);
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(ValueMap& dictionary) {
    auto framesIt = dictionary.find("frames");
    if (framesIt == dictionary.end() || framesIt->second.getType() != Value::Type::MAP) return;
    std::vector<std::string> keys;
    for (const auto& entry : framesIt->second.asValueMap()) {
        if (_spriteFrames.contains(entry.first)) keys.push_back(entry.first);
    }
    _spriteFrames.erase(keys);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    std::vector<std::string> keys;
    for (const auto& entry : _spriteFrames) {
        if (entry.second->getTexture() == texture) keys.push_back(entry.first);
    }
    _spriteFrames.erase(keys);
}

bool SpriteFrameCache::reloadTexture(const std::string& plist) {
    if (!isSpriteFramesWithFileLoaded(plist)) return false;
    // The name is taken out first and put back only after the frames were remade. The result true
    // says that the sheet had been loaded, not that the texture was reloaded: a failed texture
    // reload also answers true and leaves the old frames in the table.
    _loadedFileNames.erase(plist);

    ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(FileUtils::getInstance()->fullPathForFilename(plist));
    const std::string texturePath = texturePathOf(dictionary, plist);
    TextureCache* cache = textureCache();
    if (cache == nullptr || !cache->reloadTexture(texturePath)) return true;
    Texture2D* texture = cache->getTextureForKey(texturePath);
    if (texture != nullptr) {
        reloadSpriteFramesWithDictionary(dictionary, texture);
        _loadedFileNames.insert(plist);
    }
    return true;
}

void SpriteFrameCache::reloadSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture) {
    // The sheet was read fine before; a "frames" that is no longer a dictionary has
    // nothing to replace.
    auto framesIt = dictionary.find("frames");
    if (framesIt == dictionary.end() || framesIt->second.getType() != Value::Type::MAP) return;
    const int format = sheetFormat(dictionary, nullptr);
    for (const auto& entry : framesIt->second.asValueMap()) {
        if (entry.second.getType() != Value::Type::MAP) continue;
        // The old frame leaves the table before its successor is made, so a format that makeFrame
        // rejects leaves the name without a frame. Code that retained the old frame keeps it with
        // its old data.
        _spriteFrames.erase(entry.first);
        SpriteFrame* frame = makeFrame(entry.second.asValueMap(), format, texture, entry.first);
        if (frame != nullptr) _spriteFrames.insert(entry.first, frame);
    }
}

} // namespace tessera
