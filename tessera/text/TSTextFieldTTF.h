#pragma once
// A label that edits its own text from the keyboard. While attached to the input-method
// dispatcher, typed text is appended and backspace removes the last UTF-8 character; a
// newline ends the input. An empty field shows a placeholder in its own colour; secure
// entry shows bullets. A delegate may veto each step and may take over drawing.

#include <cstddef>
#include <string>

#include "tessera/events/TSIMEDelegate.h"
#include "tessera/text/TSLabel.h"

namespace tessera {

class TextFieldTTF;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() {}
    // Each returns true to refuse (or take over) the default.
    virtual bool onTextFieldAttach(TextFieldTTF* sender) { (void)sender; return false; }
    virtual bool onTextFieldDetach(TextFieldTTF* sender) { (void)sender; return false; }
    virtual bool onTextFieldInsert(TextFieldTTF* sender, const char* text, size_t nLen) {
        (void)sender; (void)text; (void)nLen;
        return false;
    }
    // `delText` points at the bytes that would go, inside the input text.
    virtual bool onTextFieldDelete(TextFieldTTF* sender, const char* delText, size_t nLen) {
        (void)sender; (void)delText; (void)nLen;
        return false;
    }
    virtual bool onTextFieldVisit(TextFieldTTF* sender, Renderer* renderer, const Mat4& transform, uint32_t flags) {
        (void)sender; (void)renderer; (void)transform; (void)flags;
        return false;
    }
};

class TextFieldTTF : public Label, public IMEDelegate {
public:
    TextFieldTTF();
    ~TextFieldTTF() override;

    // An autoreleased field drawn with a system font (size in points), or null.
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                  float fontSize);
    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    using Label::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // Sets the input text (the shown text is the placeholder when it is empty).
    void setString(const std::string& text) override;
    // The input text, not the shown one.
    const std::string& getString() const override;
    void setTextColor(const Color4B& textColor) override;

    // Makes this field the receiver of typed text and opens the keyboard.
    bool attachWithIME() override;
    bool detachWithIME() override;
    const Color4B& getPlaceHolderColor() const { return _placeHolderColor; }
    void setPlaceHolderColor(const Color3B& color);
    void setPlaceHolderColor(const Color4B& color);
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return _placeHolder; }
    void setSecureTextEntry(bool value);
    bool isSecureTextEntry() const { return _secureTextEntry; }
    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;
    const std::string& getContentText() override;
    const std::string& getInputText() const { return _inputText; }

    TextFieldDelegate* getDelegate() const { return _delegate; }
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }
    int getCharCount() const { return _charCount; }
    void setCharCount(int count) { _charCount = count; }

protected:
    // Shows the placeholder in its colour, or the input (bullets in secure mode).
    void showInputOrPlaceHolder(const std::string& shown);

    TextFieldDelegate* _delegate;  // not owned
    int _charCount;                // UTF-8 characters of the input
    std::string _inputText;
    std::string _placeHolder;
    Color4B _placeHolderColor;
    Color4B _inputTextColor;
    bool _secureTextEntry;
};

} // namespace tessera
