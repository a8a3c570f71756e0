/*
 * Splits text input between an inner field that edits and a widget that lays out, handles touches
 * and reports events. The inner field stores the real text, the limit and the password mode, and
 * the widget's getters mostly read them from there. The two communicate through four flags that
 * delegate callbacks raise and the widget's update lowers after firing. Font name, font size and
 * touch area belong to the widget, so changing the inner field directly leaves those copies
 * behind.
 */
#pragma once
// A one-line text input drawn by the engine: a touch attaches its inner field to the text
// input, typed text and backspaces edit it, and the widget turns what happened into events
// once per frame.

#include <functional>
#include <string>

#include "tessera/text/TSTextFieldTTF.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {
namespace ui {

// The inner field: a text field with a maximum length, a password display and four flags
// that record what happened since the widget last looked.
class UITSTextField : public TextFieldTTF, public TextFieldDelegate {
public:
    static UITSTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    void onEnter() override;

    bool onTextFieldAttach(TextFieldTTF* sender) override;
    bool onTextFieldDetach(TextFieldTTF* sender) override;
    bool onTextFieldInsert(TextFieldTTF* sender, const char* text, size_t nLen) override;
    bool onTextFieldDelete(TextFieldTTF* sender, const char* delText, size_t nLen) override;

    // Applies the limit and the password display to typed input and to password text set by code,
    // as TextField::setString also calls it.
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;

    void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    // Only stores the number. Text already in the field is shortened by TextField::setMaxLength,
    // which sets it again.
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    // Changes the mode but not what is drawn; TextField::setPasswordEnabled refreshes the display
    // as well.
    void setPasswordEnabled(bool enable) { _passwordEnabled = enable; }
    bool isPasswordEnabled() const { return _passwordEnabled; }
    // One printable ASCII character; anything else keeps the previous style.
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }
    void setPasswordText(const std::string& text);

    // Raises or lowers the recorded flag and does not touch the keyboard. attachWithIME() is the
    // call that opens the input.
    void setAttachWithIME(bool value) { _attachWithIME = value; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool value) { _detachWithIME = value; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool value) { _insertText = value; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool value) { _deleteBackward = value; }
    bool getDeleteBackward() const { return _deleteBackward; }

    void closeIME() { detachWithIME(); }

private:
    UITSTextField() = default;

    bool _maxLengthEnabled = false;
    // With the limit enabled, 0 lets no characters in apart from a lone line feed, so set a value
    // along with the switch.
    int _maxLength = 0;
    bool _passwordEnabled = false;
    std::string _passwordStyleText = "*";
    // These four flags stay raised until the widget's update has fired their events. They are not
    // counters: repeats before that merge into one.
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
};

// The widget that owns the inner field and offers its settings to the rest of the program. Setters
// without an inner field log and return, and getters fall back to neutral values such as empty
// text, white or 0.
class TextField : public Widget {
public:
    // The order matters: fireEvent passes these values as plain integers to the second callback,
    // so new entries belong at the end.
    enum class EventType { ATTACH_WITH_IME = 0, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();
    static TextField* create(const std::string& placeholder, const std::string& fontName, int fontSize);
    static Ref* createInstance();

    std::string getDescription() const override { return "TextField"; }
    bool init() override;
    void onEnter() override;
    // Fires the events of the flags raised since the last update. Ignored, with a log line,
    // inside an update of this field (from its handlers).
    void update(float dt) override;

    void setTouchSize(const Size& size);
    Size getTouchSize() const { return Size(_touchWidth, _touchHeight); }
    // Set a touch size as well when turning this on: it starts at 0 by 0, which leaves hitTest an
    // empty rectangle instead of the widget's bounds.
    void setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }
    bool hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;

    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const;
    const Color4B& getPlaceHolderColor() const;
    void setPlaceHolderColor(const Color3B& color);
    void setPlaceHolderColor(const Color4B& color);
    const Color4B& getTextColor() const;
    void setTextColor(const Color4B& textColor);
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }

    // Called when a touch misses the field, and closes the keyboard. Virtual, so a subclass can
    // react differently.
    virtual void didNotSelectSelf();

    void setString(const std::string& text);
    const std::string& getString() const;
    int getStringLength() const;

    void setMaxLengthEnabled(bool enable);
    bool isMaxLengthEnabled() const;
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enable);
    bool isPasswordEnabled() const;
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }

    bool getAttachWithIME() const;
    // Sets the flag behind the ATTACH_WITH_IME event. Passing true makes the next update report an
    // attach that need not have happened; use attachWithIME() to open the keyboard.
    void setAttachWithIME(bool attach);
    bool getDetachWithIME() const;
    void setDetachWithIME(bool detach);
    bool getInsertText() const;
    void setInsertText(bool insertText);
    bool getDeleteBackward() const;
    void setDeleteBackward(bool deleteBackward);

    // Holds one listener: a second call replaces the first, and an empty function removes it.
    void addEventListener(const ccTextFieldCallback& callback) { _eventCallback = callback; }

    Node* getVirtualRenderer() override { return _textFieldRenderer; }
    Size getVirtualRendererSize() const override {
        return _textFieldRenderer != nullptr ? _textFieldRenderer->getContentSize() : Size::ZERO;
    }
    virtual Size getAutoRenderSize();

    void attachWithIME();
    void setTextAreaSize(const Size& size);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;

    // Gives direct access to the inner field. Edits made there skip updateSize, so the widget's
    // size may lag until the next text event or setter call.
    UITSTextField* getRenderer() const { return _textFieldRenderer; }

protected:
    TextField() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

private:
    enum class FontType { SYSTEM = 0, TTF };

    // Pass the name of the call to have a missing inner field logged, or null to test quietly.
    bool hasRenderer(const char* call) const;
    void updateSize();
    void fireEvent(EventType type);

    // Null until initRenderer has run, hence the test in front of its uses.
    UITSTextField* _textFieldRenderer = nullptr;
    float _touchWidth = 0;
    float _touchHeight = 0;
    bool _useTouchArea = false;
    ccTextFieldCallback _eventCallback;
    // The widget's copy of the style, which setPasswordEnabled applies again whenever password
    // mode is switched on.
    std::string _passwordStyleText = "*";
    bool _textFieldRendererAdaptDirty = true;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    // Tells setFontSize which font route to use, and setFontName whether a TrueType font is being
    // left.
    FontType _fontType = FontType::SYSTEM;
};

} // namespace ui
} // namespace tessera
