#pragma once
// The text input over the platform's own text control: while the user edits, a native
// field or view lies over the widget; otherwise two labels show the text (or bullets for a
// password) and the placeholder. The widget keeps the settings and forwards them to a
// platform implementation.

#include <memory>
#include <string>

#include "tessera/events/TSIMEDelegate.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {
namespace ui {

class EditBox;
class EditBoxImpl;
class Scale9Sprite;

// The four notifications, in the order a session of editing sends them.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void onEditingBegan(EditBox* /*editBox*/) {}
    virtual void onEditingEnded(EditBox* /*editBox*/) {}
    virtual void onTextChanged(EditBox* /*editBox*/, const std::string& /*text*/) {}
    virtual void onReturn(EditBox* editBox) = 0;
};

class EditBox : public Widget, public IMEDelegate {
public:
    enum class InputMode { ANY = 0, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
    enum class InputFlag { PASSWORD = 0, SENSITIVE, INITIAL_CAPS_WORD, INITIAL_CAPS_SENTENCE, INITIAL_CAPS_ALL_CHARACTERS };
    enum class KeyboardReturnType { DEFAULT = 0, DONE, SEND, SEARCH, GO };

    // `texType` 0 loads a nine-slice image file, any other value a sprite-frame name.
    static EditBox* create(const Size& size, const std::string& normalImage, int texType = 0);
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite);
    ~EditBox() override;

    bool initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalImage, int texType);
    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite);

    std::string getDescription() const override { return "EditBox"; }

    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }  // not owned
    EditBoxDelegate* getDelegate() const { return _delegate; }

    // A null text or name is ignored entirely.
    void setText(const char* text);
    const char* getText() const;
    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const { return _placeHolder.c_str(); }
    void setInputMode(InputMode mode);
    InputMode getInputMode() const { return _editBoxInputMode; }
    void setInputFlag(InputFlag flag);
    InputFlag getInputFlag() const { return _editBoxInputFlag; }
    void setMaxLength(int maxLength);
    int getMaxLength() const { return _maxLength; }
    void setReturnType(KeyboardReturnType returnType);
    float getAdjustHeight() const { return _adjustHeight; }

    // Script events ("began", "changed", "ended", "return") go to this handler id.
    void registerScriptEditBoxHandler(int handler);
    void unregisterScriptEditBoxHandler();
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

    void touchDownAction(Ref* sender, TouchEventType controlEvent);
    // Opens the platform's keyboard on this box, as a touch that ends on it does.
    void openKeyboard();
    EditBoxImpl* getImplementation() const { return _editBoxImpl.get(); }

    void setPosition(const Vec2& pos) override;
    using Widget::setPosition;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;

    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override;

protected:
    EditBox();
    void adaptRenderers() override;
    void updatePosition(float dt);

    std::unique_ptr<EditBoxImpl> _editBoxImpl;
    EditBoxDelegate* _delegate = nullptr;
    InputMode _editBoxInputMode = InputMode::SINGLE_LINE;
    InputFlag _editBoxInputFlag = InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    KeyboardReturnType _keyboardReturnType = KeyboardReturnType::DEFAULT;
    Scale9Sprite* _backgroundSprite = nullptr;
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    Color4B _colText = Color4B::WHITE;
    Color4B _colPlaceHolder = Color4B(166, 166, 166, 255);
    int _maxLength = 0;
    float _adjustHeight = 0.0f;
    int _scriptEditBoxHandler = 0;
    Size _lastContentSize;
};

} // namespace ui
} // namespace tessera
