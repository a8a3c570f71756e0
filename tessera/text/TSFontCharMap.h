#pragma once
// Character maps: one image cut into equal cells, one character per cell in code order
// from a first character, left to right and top to bottom.

#include <string>

#include "tessera/core/TSValue.h"
#include "tessera/text/TSFont.h"

namespace tessera {

class Texture2D;

class FontCharMap : public Font {
public:
    // From a property list with "textureFilename" (beside the list), "itemWidth",
    // "itemHeight" and "firstChar". Autoreleased; null when the image does not load.
    static FontCharMap* create(const std::string& plistFile);
    // Item sizes in pixels. Null when the image does not load.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontAtlas* createFontAtlas() override;
    std::vector<int> getKerningsForText(const std::u16string&) const override { return {}; }

protected:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
        : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

private:
    Texture2D* _texture;  // not retained: the texture cache and the atlas hold it
    int _mapStartChar;
    int _itemWidth;   // pixels
    int _itemHeight;  // pixels
};

// A character map's property list: its dictionary and the image path beside it. The image
// name is refused (empty path) when absolute or climbing out with "..".
struct CharMapList {
    ValueMap dictionary;
    std::string texturePath;

    static CharMapList read(const std::string& plistFile);
    // The integer under the key; 0 when absent.
    int integer(const char* key) const;
};

} // namespace tessera
