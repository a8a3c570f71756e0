#pragma once
// Runs of text, images and nodes flowed into lines of the widget's width, or laid out on
// one line while the widget adapts its size to its content.

#include <string>
#include <vector>

#include "tessera/core/TSVector.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {

class Label;

namespace ui {

class RichElement : public Ref {
public:
    enum class Type { TEXT = 0, IMAGE, CUSTOM, NEWLINE };

    bool init(int tag, const Color3B& color, uint8_t opacity);
    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

protected:
    explicit RichElement(Type type) : _type(type) {}

    Type _type;
    int _tag = 0;
    Color3B _color;
    uint8_t _opacity = 255;
    friend class RichText;
};

class RichElementText : public RichElement {
public:
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize);

protected:
    RichElementText() : RichElement(Type::TEXT) {}

    std::string _text;
    std::string _fontName;
    float _fontSize = 0;
    friend class RichText;
};

class RichElementImage : public RichElement {
public:
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);

protected:
    RichElementImage() : RichElement(Type::IMAGE) {}

    std::string _filePath;
    Rect _textureRect;
    friend class RichText;
};

class RichElementCustomNode : public RichElement {
public:
    ~RichElementCustomNode() override;
    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    bool init(int tag, const Color3B& color, uint8_t opacity, Node* customNode);

protected:
    RichElementCustomNode() : RichElement(Type::CUSTOM) {}

    Node* _customNode = nullptr;
    friend class RichText;
};

class RichElementNewLine : public RichElement {
public:
    static RichElementNewLine* create(int tag, const Color3B& color, uint8_t opacity);

protected:
    RichElementNewLine() : RichElement(Type::NEWLINE) {}
};

class RichText : public Widget {
public:
    static RichText* create();
    ~RichText() override;

    std::string getDescription() const override { return "RichText"; }
    bool init() override;

    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    void removeElement(RichElement* element);
    void setVerticalSpace(float space) { _verticalSpace = space; }
    void formatText();
    void ignoreContentAdaptWithSize(bool ignore) override;

protected:
    RichText();
    // The custom elements' nodes: kept by their elements, which this rich text keeps.
    void appendKeptNodes(std::vector<Node*>& kept) const override;
    // A custom element's node that holds this rich text would keep it for good: refused.
    bool mayKeepElement(RichElement* element, const char* who) const;

    void initRenderer() override {}
    void adaptRenderers() override { formatText(); }
    // A clone is a rich text too (its elements are not copied).
    Widget* createCloneInstance() override { return create(); }

private:
    void addNewLine();
    void pushToContainer(Node* renderer);
    void handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                            const Color3B& color, uint8_t opacity);
    void handleCustomRenderer(Node* renderer);
    void formatRenderers();
    static Label* makeLabel(const std::string& text, const std::string& fontName, float fontSize);

    bool _formatTextDirty = true;
    bool _formatting = false;  // a layout is under way
    Vector<RichElement*> _richElements;
    std::vector<Vector<Node*>> _elementRenders;
    float _leftSpaceWidth = 0;
    float _verticalSpace = 0;
};

} // namespace ui
} // namespace tessera
