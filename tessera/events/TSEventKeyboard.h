#pragma once
#include "tessera/events/TSEvent.h"

namespace tessera {

// A key going down or coming up. Scripts see the same numbers, so values are fixed.
class EventKeyboard : public Event {
public:
    enum class KeyCode : int {
        KEY_NONE = 0,
        KEY_PAUSE = 1,
        KEY_SCROLL_LOCK = 2,
        KEY_PRINT = 3,
        KEY_SYSREQ = 4,
        KEY_BREAK = 5,
        KEY_ESCAPE = 6,
        KEY_BACK = 7, // reported to layer keypad handlers as "backClicked"
        KEY_BACKSPACE = 8,
        KEY_TAB = 9,
        KEY_BACK_TAB = 10,
        KEY_RETURN = 11,
        KEY_CAPS_LOCK = 12,
        KEY_LEFT_SHIFT = 13,
        KEY_RIGHT_SHIFT = 14,
        KEY_LEFT_CTRL = 15,
        KEY_RIGHT_CTRL = 16,
        KEY_ALT = 17,
        KEY_MENU = 18, // reported as "menuClicked"
        KEY_HYPER = 19,
        KEY_INSERT = 20,
        KEY_HOME = 21,
        KEY_PG_UP = 22,
        KEY_DELETE = 23,
        KEY_END = 24,
        KEY_PG_DOWN = 25,
        KEY_LEFT_ARROW = 26,
        KEY_RIGHT_ARROW = 27,
        KEY_UP_ARROW = 28,
        KEY_DOWN_ARROW = 29,
        KEY_NUM_LOCK = 30,
        KEY_KP_PLUS = 31,
        KEY_KP_MINUS = 32,
        KEY_KP_MULTIPLY = 33,
        KEY_KP_DIVIDE = 34,
        KEY_KP_ENTER = 35,
        KEY_KP_HOME = 36,
        KEY_KP_UP = 37,
        KEY_KP_PG_UP = 38,
        KEY_KP_LEFT = 39,
        KEY_KP_FIVE = 40,
        KEY_KP_RIGHT = 41,
        KEY_KP_END = 42,
        KEY_KP_DOWN = 43,
        KEY_KP_PG_DOWN = 44,
        KEY_KP_INSERT = 45,
        KEY_KP_DELETE = 46,
        KEY_F1 = 47,
        KEY_F2 = 48,
        KEY_F3 = 49,
        KEY_F4 = 50,
        KEY_F5 = 51,
        KEY_F6 = 52,
        KEY_F7 = 53,
        KEY_F8 = 54,
        KEY_F9 = 55,
        KEY_F10 = 56,
        KEY_F11 = 57,
        KEY_F12 = 58,
        KEY_SPACE = 59,
        KEY_EXCLAM = 60,
        KEY_QUOTE = 61,
        KEY_NUMBER = 62,
        KEY_DOLLAR = 63,
        KEY_PERCENT = 64,
        KEY_CIRCUMFLEX = 65,
        KEY_AMPERSAND = 66,
        KEY_APOSTROPHE = 67,
        KEY_LEFT_PARENTHESIS = 68,
        KEY_RIGHT_PARENTHESIS = 69,
        KEY_ASTERISK = 70,
        KEY_PLUS = 71,
        KEY_COMMA = 72,
        KEY_MINUS = 73,
        KEY_PERIOD = 74,
        KEY_SLASH = 75,
        KEY_0 = 76,
        KEY_1 = 77,
        KEY_2 = 78,
        KEY_3 = 79,
        KEY_4 = 80,
        KEY_5 = 81,
        KEY_6 = 82,
        KEY_7 = 83,
        KEY_8 = 84,
        KEY_9 = 85,
        KEY_COLON = 86,
        KEY_SEMICOLON = 87,
        KEY_LESS_THAN = 88,
        KEY_EQUAL = 89,
        KEY_GREATER_THAN = 90,
        KEY_QUESTION = 91,
        KEY_AT = 92,
        // 93 to 118: letters A to Z in order.
        KEY_A = 93,
        KEY_Z = 118,
        KEY_LEFT_BRACKET = 119,
        KEY_BACK_SLASH = 120,
        KEY_RIGHT_BRACKET = 121,
        KEY_UNDERSCORE = 122,
        KEY_GRAVE = 123,
        KEY_LEFT_BRACE = 124,
        KEY_BAR = 125,
        KEY_RIGHT_BRACE = 126,
        KEY_TILDE = 127,
        KEY_EURO = 128,
        KEY_POUND = 129,
        KEY_YEN = 130,
        KEY_MIDDLE_DOT = 131,
        KEY_SEARCH = 132,
        // 159 to 162: the directional pad; the UI's focus navigation maps them in this
        // order to its focus directions left, right, up, down.
        KEY_DPAD_LEFT = 159,
        KEY_DPAD_RIGHT = 160,
        KEY_DPAD_UP = 161,
        KEY_DPAD_DOWN = 162,
        KEY_DPAD_CENTER = 163,
        KEY_ENTER = 164,
        KEY_PLAY = 165,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed)
        : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

    KeyCode getKeyCode() const { return _keyCode; }
    // True for a key going down, false for a key coming up.
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

} // namespace tessera
