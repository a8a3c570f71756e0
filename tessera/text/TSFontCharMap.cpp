/*
 * Turns a grid image into a font atlas. The property-list and image-file forms of create load a
 * texture through the texture cache and end in the texture form, which only stores the cell
 * geometry. createFontAtlas later checks that geometry, walks the cells and gives each a
 * consecutive character code. A bad cell size therefore shows up as a null atlas, not as a null
 * font.
 */
#include "tessera/text/TSFontCharMap.h"

#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/text/TSFontAtlas.h"
#include "tessera/text/TSTextFileNames.h"

namespace tessera {

// A list without "itemWidth" or "itemHeight" yields 0, which createFontAtlas rejects; one without
// "firstChar" starts at code 0.
int CharMapList::integer(const char* key) const {
    auto it = dictionary.find(key);
    return it != dictionary.end() ? it->second.asInt() : 0;
}

CharMapList CharMapList::read(const std::string& plistFile) {
    CharMapList list;
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
    list.dictionary = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    auto it = list.dictionary.find("textureFilename");
    const std::string name = it != list.dictionary.end() ? it->second.asString() : std::string();
    // On refusal the dictionary is still filled, so callers have to test texturePath to learn
    // whether the read succeeded.
    if (!isSafeDataFileName(name, "CharMap")) return list;
    // For "/data/fonts/digits.plist" naming "digits.png", the image path becomes
    // "/data/fonts/digits.png".
    const size_t slash = fullPath.find_last_of('/');
    const std::string directory = slash == std::string::npos ? fullPath : fullPath.substr(0, slash);
    list.texturePath = directory + "/" + name;
    return list;
}

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    const CharMapList list = CharMapList::read(plistFile);
    if (list.texturePath.empty()) return nullptr;
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(list.texturePath);
    if (texture == nullptr) return nullptr;
    return create(texture, list.integer("itemWidth"), list.integer("itemHeight"), list.integer("firstChar"));
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(charMapFile);
    if (texture == nullptr) return nullptr;
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (texture == nullptr) return nullptr;
    return autoreleased(new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap));
}

FontAtlas* FontCharMap::createFontAtlas() {
    // Must come before the divisions below, which would otherwise divide by zero.
    if (_itemWidth <= 0 || _itemHeight <= 0) {
        log("FontCharMap: cells of %d x %d pixels", _itemWidth, _itemHeight);
        return nullptr;
    }
    auto* atlas = new (std::nothrow) FontAtlas(this);
    if (atlas == nullptr) return nullptr;
    // Integer division drops partial cells at the right and bottom: 100 pixels across with
    // 16-pixel cells gives 6 columns and leaves 4 pixels unused.
    const int rows = _texture->getPixelsHigh() / _itemHeight;
    const int columns = _texture->getPixelsWide() / _itemWidth;
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    const float scale = EngineServices::getInstance()->getContentScaleFactor();
    LetterDefinition def;
    def.textureID = 0;
    def.validDefinition = true;
    // Cell size and position are divided by the content scale, while the advance and line height
    // stay in pixels. With a scale of 2, a 32-pixel cell gets width 16 and xAdvance 32.
    def.width = _itemWidth / scale;
    def.height = _itemHeight / scale;
    def.xAdvance = _itemWidth;
    // Codes are kept to 16 bits, so counting them unsigned wraps where an int would overflow.
    auto code = static_cast<unsigned>(_mapStartChar);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            def.U = _itemWidth * column / scale;
            def.V = _itemHeight * row / scale;
            // The code is the start plus row * columns + column: with 16 columns from code 32, the
            // first cell of the second row is 48, the digit 0.
            atlas->addLetterDefinition(static_cast<char16_t>(code & 0xFFFFu), def);
            ++code;
        }
    }
    // Slot 0 has to match the textureID given to the definitions above.
    atlas->addTexture(_texture, 0);
    return atlas;
}

} // namespace tessera
