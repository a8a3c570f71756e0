#pragma once
// The older character-map text node: each byte of its string is one cell of a
// character-map image, counted from a first character. The director's statistics use it.

#include <string>

#include "tessera/scene2d/TSAtlasNode.h"
#include "tessera/text/TSLabelProtocol.h"

namespace tessera {

class Texture2D;

class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    static LabelAtlas* create();
    // Item sizes in pixels. Null, with a log line, when the image does not load.
    static LabelAtlas* create(const std::string& string, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    // From a character-map property list (item sizes in pixels, divided by the content
    // scale). Null, with a log line naming the list and why, when the list is missing,
    // damaged, of a version other than 1, or its image does not load.
    static LabelAtlas* create(const std::string& string, const std::string& plistFile);

    bool initWithString(const std::string& string, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& string, const std::string& plistFile);
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    std::string getDescription() const override;
    void updateColor() override;
    void updateAtlasValues() override;
    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }

    LabelAtlas() = default;
    ~LabelAtlas() override = default;

private:
    bool hasTexture() const;

    std::string _string;
    int _mapStartChar = 0;
};

} // namespace tessera
