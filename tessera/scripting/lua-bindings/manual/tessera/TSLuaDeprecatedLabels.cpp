// The older label classes as scripts of the previous generation use them:
// "ts.LabelBMFont" and "ts.LabelTTF", each function forwarding to the engine's class.

#include <cstdint>
#include <iterator>
#include <string>
#include <typeinfo>

#include "tessera/text/TSLabelBMFont.h"
#include "tessera/text/TSLabelTTF.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"
#include "tessera/scripting/lua-bindings/manual/tessera/TSLuaGLFunctions.h"

namespace {

using tessera::LabelBMFont;
using tessera::LabelTTF;
using tessera::luamanual::countError;
using tessera::luamanual::kCountErrorBlank;

// The label a method is called on; "invalid arguments" for anything else.
template <typename T>
T* labelSelf(lua_State* L, const char* luaType, const char* binding) {
    // static_cast makes no run-time check, so the only test of the object's type is the luaType
    // string handed to objectAt. The string and T have to name the same class: "ts.LabelTTF" goes
    // with LabelTTF, "ts.LabelBMFont" with LabelBMFont.
    auto* object = static_cast<T*>(tessera::luamanual::objectAt(L, 1, luaType));
    if (object == nullptr) tessera::luamanual::invalidArguments(L, binding);
    return object;
}

// Reports a wrong number of arguments. The count comes from argc, which leaves out slot 1 (the
// object or class before the colon), so expected must leave it out too. Functions with optional
// arguments pass their smallest accepted count: bmWithString takes 2 to 5 and reports 2.
int labelCount(lua_State* L, const char* luaName, int expected) {
    return countError(L, luaName, tessera::luamanual::argc(L), expected, kCountErrorBlank);
}

// Gives every binding one exit for an argument of the wrong kind. It returns an int so that a
// binding can write "return labelBad(...)" as its last step.
int labelBad(lua_State* L, const char* binding) { return tessera::luamanual::invalidArguments(L, binding); }

// ---- shared forms ----

std::string labelString(lua_State* L, int index, const char* luaName, bool* ok) {
    // The four readers from here to labelInt share one pattern. The && skips the conversion once
    // ok is false, so after the first bad argument no later one is read and ok can't turn true
    // again. A caller can therefore chain several reads and test ok once, before it uses any of
    // the values.
    std::string value;
    *ok = *ok && luaconv_read_string(L, index, &value, luaName);
    // When the read was skipped this is an empty string, which looks the same as an empty string
    // passed by the script; only ok tells the two apart.
    return value;
}

// Follows the same ok chain as labelString, and yields false when the read is skipped.
bool labelBool(lua_State* L, int index, const char* luaName, bool* ok) {
    bool value = false;
    *ok = *ok && luaconv_read_bool(L, index, &value, luaName);
    return value;
}

// Lua numbers are doubles, so the value is read as one and narrowed to float only on return. A
// skipped read yields 0.
float labelFloat(lua_State* L, int index, const char* luaName, bool* ok) {
    double value = 0;
    *ok = *ok && luaconv_read_double_checked(L, index, &value, luaName);
    return static_cast<float>(value);
}

// Also serves the alignment arguments: those are read as plain int32 values here and cast to their
// enum by the caller. A skipped read yields 0.
int labelInt(lua_State* L, int index, const char* luaName, bool* ok) {
    int32_t value = 0;
    *ok = *ok && luaconv_read_int32(L, index, &value, luaName);
    return value;
}

// ---- ts.LabelBMFont ----

#define TSLUALABEL_BM(name) "ts.LabelBMFont:" name

// Builds the label without calling any init method; a script that uses new follows it with
// initWithString.
int bm_new(lua_State* L) {
    if (tessera::luamanual::argc(L) != 0) return labelCount(L, TSLUALABEL_BM("new"), 0);
    auto* label = new LabelBMFont();
    // Hands the reference that came with new over to the autorelease pool, so this function never
    // deletes the label itself. It has to run before the function returns, because no other code
    // here gives up that reference.
    label->autorelease();
    toluafix_pushusertype_ref(L, label, "ts.LabelBMFont");
    return 1;
}

// (text, fntFile[, width[, alignment[, imageOffset]]]) from argument `first`.
template <typename Apply>
int bmWithString(lua_State* L, int first, const char* luaName, const char* binding, Apply apply) {
    // Counts the arguments from slot `first` to the top of the stack. For create("Hi", "a.fnt",
    // 200) the stack holds the class and three values, so with first = 2 this is 4 - 2 + 1 = 3,
    // and the width is read from slot first + 2 = 4.
    const int given = lua_gettop(L) - first + 1;
    // The range check comes before any read, so every slot read below is known to exist. A nil
    // that the script passes explicitly still counts as given.
    if (given < 2 || given > 5) return labelCount(L, luaName, 2);
    // One flag runs through all the reads. luaName labels count and conversion errors, while
    // binding is used for the final invalid-arguments report.
    bool ok = true;
    const std::string text = labelString(L, first, luaName, &ok);
    const std::string fnt = labelString(L, first + 1, luaName, &ok);
    float width = 0;
    // Held as an int because labelInt reads one; the cast to the enum happens once, at the call to
    // apply. LEFT applies when three or fewer arguments are given.
    int alignment = static_cast<int>(tessera::TextHAlignment::LEFT);
    tessera::Vec2 offset = tessera::Vec2::ZERO;
    if (given > 2) width = labelFloat(L, first + 2, luaName, &ok);
    if (given > 3) alignment = labelInt(L, first + 3, luaName, &ok);
    if (given > 4) ok = ok && luaconv_read_vec2(L, first + 4, &offset, luaName);
    // Stops before apply if any read failed, so the engine is never called with a mix of read and
    // default values.
    if (!ok) return labelBad(L, binding);
    // apply does the engine call and pushes its result. Its return value goes straight back to Lua
    // as the number of results, so each lambda must return exactly as many as it pushes.
    return apply(text, fnt, width, static_cast<tessera::TextHAlignment>(alignment), offset);
}

// Called as ts.LabelBMFont:create(...), so slot 1 holds the class table and is never checked; the
// arguments begin at slot 2.
int bm_create(lua_State* L) {
    const char* luaName = TSLUALABEL_BM("create");
    // The empty form has to be taken out first, because bmWithString rejects fewer than two
    // arguments.
    if (tessera::luamanual::argc(L) == 0) {
        toluafix_pushusertype_ref(L, LabelBMFont::create(), "ts.LabelBMFont");
        return 1;
    }
    // Shares its argument parsing with initWithString. Only the lambda differs: this one pushes a
    // new label, the other pushes a boolean.
    return bmWithString(L, 2, luaName, "lua_ts_LabelBMFont_create",
                        [L](const std::string& text, const std::string& fnt, float width,
                            tessera::TextHAlignment alignment, const tessera::Vec2& offset) {
                            toluafix_pushusertype_ref(L, LabelBMFont::create(text, fnt, width, alignment, offset),
                                                      "ts.LabelBMFont");
                            return 1;
                        });
}

// Initialises an existing label, typically one from new, and answers with the engine's success
// flag rather than the label. Unlike create it has no empty form: with no arguments, given is 0
// and the count error is raised.
int bm_initWithString(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_initWithString");
    return bmWithString(L, 2, TSLUALABEL_BM("initWithString"), "lua_ts_LabelBMFont_initWithString",
                        [L, label](const std::string& text, const std::string& fnt, float width,
                                   tessera::TextHAlignment alignment, const tessera::Vec2& offset) {
                            lua_pushboolean(L, label->initWithString(text, fnt, width, alignment, offset));
                            return 1;
                        });
}

// The pattern of the setters below: check the object, check the count, read the value, and change
// the label only once the read has succeeded. A failed read leaves the label as it was.
int bm_setString(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_setString");
    if (tessera::luamanual::argc(L) != 1) return labelCount(L, TSLUALABEL_BM("setString"), 1);
    bool ok = true;
    const std::string text = labelString(L, 2, TSLUALABEL_BM("setString"), &ok);
    if (!ok) return labelBad(L, "lua_ts_LabelBMFont_setString");
    label->setString(text);
    return tessera::luamanual::returnSelf(L);
}

int bm_getString(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_getString");
    if (tessera::luamanual::argc(L) != 0) return labelCount(L, TSLUALABEL_BM("getString"), 0);
    // lua_pushstring makes Lua's own copy of the characters, so the script's value does not depend
    // on the label's string staying alive or unchanged.
    lua_pushstring(L, label->getString().c_str());
    return 1;
}

int bm_setLineBreakWithoutSpace(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_setLineBreakWithoutSpace");
    if (tessera::luamanual::argc(L) != 1) return labelCount(L, TSLUALABEL_BM("setLineBreakWithoutSpace"), 1);
    bool ok = true;
    const bool value = labelBool(L, 2, TSLUALABEL_BM("setLineBreakWithoutSpace"), &ok);
    if (!ok) return labelBad(L, "lua_ts_LabelBMFont_setLineBreakWithoutSpace");
    label->setLineBreakWithoutSpace(value);
    return tessera::luamanual::returnSelf(L);
}

int bm_getBlendFunc(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_getBlendFunc");
    if (tessera::luamanual::argc(L) != 0) return labelCount(L, TSLUALABEL_BM("getBlendFunc"), 0);
    luaconv_push_blendfunc(L, label->getBlendFunc());
    return 1;
}

int bm_setBlendFunc(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_setBlendFunc");
    if (tessera::luamanual::argc(L) != 1) return labelCount(L, TSLUALABEL_BM("setBlendFunc"), 1);
    tessera::BlendFunc blend;
    // Reads straight into blend without an ok flag because there is a single argument. blend
    // reaches the label only after this read has succeeded.
    if (!luaconv_read_blendfunc(L, 2, &blend, TSLUALABEL_BM("setBlendFunc"))) {
        return labelBad(L, "lua_ts_LabelBMFont_setBlendFunc");
    }
    label->setBlendFunc(blend);
    return tessera::luamanual::returnSelf(L);
}

int bm_isOpacityModifyRGB(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_isOpacityModifyRGB");
    if (tessera::luamanual::argc(L) != 0) return labelCount(L, TSLUALABEL_BM("isOpacityModifyRGB"), 0);
    lua_pushboolean(L, label->isOpacityModifyRGB());
    return 1;
}

int bm_setOpacityModifyRGB(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_setOpacityModifyRGB");
    if (tessera::luamanual::argc(L) != 1) return labelCount(L, TSLUALABEL_BM("setOpacityModifyRGB"), 1);
    bool ok = true;
    const bool value = labelBool(L, 2, TSLUALABEL_BM("setOpacityModifyRGB"), &ok);
    if (!ok) return labelBad(L, "lua_ts_LabelBMFont_setOpacityModifyRGB");
    label->setOpacityModifyRGB(value);
    return tessera::luamanual::returnSelf(L);
}

int bm_getLetter(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_getLetter");
    if (tessera::luamanual::argc(L) != 1) return labelCount(L, TSLUALABEL_BM("getLetter"), 1);
    // lua_isnumber also accepts a string that converts to a number, so "3" passes this test just
    // as 3 does.
    if (!lua_isnumber(L, 2)) return labelBad(L, "lua_ts_LabelBMFont_getLetter");
    // No letter for an index past the int32 range, rather than the letter it wraps to.
    int32_t index = -1;
    // The result is not tested: index starts at -1, and that is what getLetter receives when this
    // call stores nothing. For example, 3000000000 lies above INT32_MAX, which is 2147483647.
    tessera::luamanual::wholeNumberIn(L, 2, INT32_MIN, INT32_MAX, &index);
    // Pushed under the type "ts.Sprite", so the script sees the letter as a sprite and not as a
    // label.
    toluafix_pushusertype_ref(L, label->getLetter(index), "ts.Sprite");
    return 1;
}

int bm_getFntFile(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_getFntFile");
    if (tessera::luamanual::argc(L) != 0) return labelCount(L, TSLUALABEL_BM("getFntFile"), 0);
    lua_pushstring(L, label->getFntFile().c_str());
    return 1;
}

int bm_setFntFile(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_setFntFile");
    const int given = tessera::luamanual::argc(L);
    // The image offset is optional. argc leaves out the label in slot 1, so a count of 2 means the
    // file name is in slot 2 and the offset in slot 3.
    if (given != 1 && given != 2) return labelCount(L, TSLUALABEL_BM("setFntFile"), 1);
    bool ok = true;
    const std::string fnt = labelString(L, 2, TSLUALABEL_BM("setFntFile"), &ok);
    // With one argument the label gets a zero offset; an offset from an earlier call is not kept.
    tessera::Vec2 offset = tessera::Vec2::ZERO;
    if (given == 2) ok = ok && luaconv_read_vec2(L, 3, &offset, TSLUALABEL_BM("setFntFile"));
    if (!ok) return labelBad(L, "lua_ts_LabelBMFont_setFntFile");
    label->setFntFile(fnt, offset);
    return tessera::luamanual::returnSelf(L);
}

int bm_setAlignment(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_setAlignment");
    if (tessera::luamanual::argc(L) != 1) return labelCount(L, TSLUALABEL_BM("setAlignment"), 1);
    bool ok = true;
    const int alignment = labelInt(L, 2, TSLUALABEL_BM("setAlignment"), &ok);
    if (!ok) return labelBad(L, "lua_ts_LabelBMFont_setAlignment");
    // The number is cast as it stands, so a script has to pass one of TextHAlignment's own values.
    label->setAlignment(static_cast<tessera::TextHAlignment>(alignment));
    return tessera::luamanual::returnSelf(L);
}

int bm_setWidth(lua_State* L) {
    auto* label = labelSelf<LabelBMFont>(L, "ts.LabelBMFont", "lua_ts_LabelBMFont_setWidth");
    if (tessera::luamanual::argc(L) != 1) return labelCount(L, TSLUALABEL_BM("setWidth"), 1);
    bool ok = true;
    const float width = labelFloat(L, 2, TSLUALABEL_BM("setWidth"), &ok);
    if (!ok) return labelBad(L, "lua_ts_LabelBMFont_setWidth");
    label->setWidth(width);
    return tessera::luamanual::returnSelf(L);
}

#undef TSLUALABEL_BM

// ---- ts.LabelTTF ----

#define TSLUALABEL_TTF(name) "ts.LabelTTF:" name
// Needs a variable called L in scope and a string literal for name: adjacent literals are joined
// at compile time, so "setString" gives "lua_ts_LabelTTF_setString". A const char* variable would
// not compile here.
#define TSLUALABEL_TTF_SELF(name) \
    labelSelf<LabelTTF>(L, "ts.LabelTTF", "lua_ts_LabelTTF_" name)

// As with the bitmap label's new, the object is autoreleased and left uninitialised; the script
// calls one of the two init methods next.
int ttf_new(lua_State* L) {
    if (tessera::luamanual::argc(L) != 0) return labelCount(L, TSLUALABEL_TTF("new"), 0);
    auto* label = new LabelTTF();
    label->autorelease();
    toluafix_pushusertype_ref(L, label, "ts.LabelTTF");
    return 1;
}

// (text, fontName, fontSize[, dimensions[, hAlignment[, vAlignment]]]) from `first`.
template <typename Apply>
int ttfWithString(lua_State* L, int first, const char* luaName, const char* binding, tessera::TextHAlignment hDefault,
                  Apply apply) {
    // Counted as in bmWithString: create("Hi", "f", 24) puts four values on the stack including
    // the class, so given is 4 - 2 + 1 = 3, the smallest accepted form.
    const int given = lua_gettop(L) - first + 1;
    if (given < 3 || given > 6) return labelCount(L, luaName, 3);
    bool ok = true;
    const std::string text = labelString(L, first, luaName, &ok);
    const std::string font = labelString(L, first + 1, luaName, &ok);
    // The first three arguments are required, so they are read without testing given. Each later
    // one has its own test, and arguments can be left off only from the end: to pass a vertical
    // alignment, a script must also pass dimensions and a horizontal alignment.
    const float size = labelFloat(L, first + 2, luaName, &ok);
    tessera::Size dimensions = tessera::Size::ZERO;
    // The default is a parameter because the two callers differ: create passes CENTER and
    // initWithString passes LEFT. Merging them would change how a label looks when a script leaves
    // the argument out.
    int h = static_cast<int>(hDefault);
    int v = static_cast<int>(tessera::TextVAlignment::TOP);
    if (given > 3) ok = ok && luaconv_read_size(L, first + 3, &dimensions, luaName);
    if (given > 4) h = labelInt(L, first + 4, luaName, &ok);
    if (given > 5) v = labelInt(L, first + 5, luaName, &ok);
    // A failure in any of the reads ends here, before apply has created or changed a label.
    if (!ok) return labelBad(L, binding);
    return apply(text, font, size, dimensions, static_cast<tessera::TextHAlignment>(h),
                 static_cast<tessera::TextVAlignment>(v));
}

int ttf_create(lua_State* L) {
    // ttfWithString needs at least three arguments, so the call with none is answered here through
    // the engine's own empty create.
    if (tessera::luamanual::argc(L) == 0) {
        toluafix_pushusertype_ref(L, LabelTTF::create(), "ts.LabelTTF");
        return 1;
    }
    return ttfWithString(L, 2, TSLUALABEL_TTF("create"), "lua_ts_LabelTTF_create",
                         tessera::TextHAlignment::CENTER,
                         [L](const std::string& text, const std::string& font, float size, const tessera::Size& dims,
                             tessera::TextHAlignment h, tessera::TextVAlignment v) {
                             toluafix_pushusertype_ref(L, LabelTTF::create(text, font, size, dims, h, v),
                                                       "ts.LabelTTF");
                             return 1;
                         });
}

// Returns the engine's boolean, not the label. Text set up here without a horizontal alignment is
// LEFT, whereas the same arguments given to create produce CENTER.
int ttf_initWithString(lua_State* L) {
    auto* label = TSLUALABEL_TTF_SELF("initWithString");
    return ttfWithString(L, 2, TSLUALABEL_TTF("initWithString"), "lua_ts_LabelTTF_initWithString",
                         tessera::TextHAlignment::LEFT,
                         [L, label](const std::string& text, const std::string& font, float size,
                                    const tessera::Size& dims, tessera::TextHAlignment h, tessera::TextVAlignment v) {
                             lua_pushboolean(L, label->initWithString(text, font, size, dims, h, v));
                             return 1;
                         });
}

// Takes the text in slot 2 and a font definition in slot 3, both required; slot 1 is the class
// table. The definition stands in for the separate font, size and alignment arguments of create.
int ttf_createWithFontDefinition(lua_State* L) {
    if (tessera::luamanual::argc(L) != 2) return labelCount(L, TSLUALABEL_TTF("createWithFontDefinition"), 2);
    bool ok = true;
    const std::string text = labelString(L, 2, TSLUALABEL_TTF("createWithFontDefinition"), &ok);
    tessera::FontDefinition definition;
    // The leading ok && keeps the definition from being read, and a second conversion error from
    // being reported, when the text was already wrong.
    ok = ok && luaconv_read_fontdefinition(L, 3, &definition, TSLUALABEL_TTF("createWithFontDefinition"));
    if (!ok) return labelBad(L, "lua_ts_LabelTTF_createWithFontDefinition");
    toluafix_pushusertype_ref(L, LabelTTF::createWithFontDefinition(text, definition), "ts.LabelTTF");
    return 1;
}

// The counterpart of createWithFontDefinition for an existing label: it reads the same two
// arguments but pushes the engine's success flag.
int ttf_initWithStringAndTextDefinition(lua_State* L) {
    auto* label = TSLUALABEL_TTF_SELF("initWithStringAndTextDefinition");
    if (tessera::luamanual::argc(L) != 2) return labelCount(L, TSLUALABEL_TTF("initWithStringAndTextDefinition"), 2);
    bool ok = true;
    const std::string text = labelString(L, 2, TSLUALABEL_TTF("initWithStringAndTextDefinition"), &ok);
    tessera::FontDefinition definition;
    ok = ok && luaconv_read_fontdefinition(L, 3, &definition, TSLUALABEL_TTF("initWithStringAndTextDefinition"));
    if (!ok) return labelBad(L, "lua_ts_LabelTTF_initWithStringAndTextDefinition");
    lua_pushboolean(L, label->initWithStringAndTextDefinition(text, definition));
    return 1;
}

// A method taking one value read by `read`, then calling `call` with it.
#define TSLUALABEL_TTF_SETTER(fn, name, Type, read, call)                         \
    int fn(lua_State* L) {                                                         \
        auto* label = TSLUALABEL_TTF_SELF(name);                                   \
        if (tessera::luamanual::argc(L) != 1) return labelCount(L, TSLUALABEL_TTF(name), 1); \
        Type value{};                                                              \
        bool ok = true;                                                            \
        read;                                                                      \
        if (!ok) return labelBad(L, "lua_ts_LabelTTF_" name);                 \
        call;                                                                      \
        return tessera::luamanual::returnSelf(L);                                  \
    }

// Defines a binding that takes no arguments. push is pasted in as a statement that uses the local
// names L and label, and it must leave exactly one value on the stack, because the function always
// returns 1.
#define TSLUALABEL_TTF_GETTER(fn, name, push)                                      \
    int fn(lua_State* L) {                                                         \
        auto* label = TSLUALABEL_TTF_SELF(name);                                   \
        if (tessera::luamanual::argc(L) != 0) return labelCount(L, TSLUALABEL_TTF(name), 0); \
        push;                                                                      \
        return 1;                                                                  \
    }

// In each use below, the read argument sets the macro's locals value and ok, and the call argument
// runs only if ok is still true, so those names can't be changed on one side alone. Reads that
// assign ok directly, without &&, are fine because each setter has a single argument. The
// alignment setters use int as their type and cast in the call; the matching getters push ints
// too, so a script can pass a fetched alignment straight back.
TSLUALABEL_TTF_SETTER(ttf_setString, "setString", std::string,
                      value = labelString(L, 2, TSLUALABEL_TTF("setString"), &ok), label->setString(value))
TSLUALABEL_TTF_SETTER(ttf_setDimensions, "setDimensions", tessera::Size,
                      ok = luaconv_read_size(L, 2, &value, TSLUALABEL_TTF("setDimensions")), label->setDimensions(value))
TSLUALABEL_TTF_SETTER(ttf_setFlippedX, "setFlippedX", bool,
                      value = labelBool(L, 2, TSLUALABEL_TTF("setFlippedX"), &ok), label->setFlippedX(value))
TSLUALABEL_TTF_SETTER(ttf_setFlippedY, "setFlippedY", bool,
                      value = labelBool(L, 2, TSLUALABEL_TTF("setFlippedY"), &ok), label->setFlippedY(value))
TSLUALABEL_TTF_SETTER(ttf_setTextDefinition, "setTextDefinition", tessera::FontDefinition,
                      ok = luaconv_read_fontdefinition(L, 2, &value, TSLUALABEL_TTF("setTextDefinition")),
                      label->setTextDefinition(value))
TSLUALABEL_TTF_SETTER(ttf_setFontName, "setFontName", std::string,
                      value = labelString(L, 2, TSLUALABEL_TTF("setFontName"), &ok), label->setFontName(value))
TSLUALABEL_TTF_SETTER(ttf_setFontSize, "setFontSize", float,
                      value = labelFloat(L, 2, TSLUALABEL_TTF("setFontSize"), &ok), label->setFontSize(value))
TSLUALABEL_TTF_SETTER(ttf_setVerticalAlignment, "setVerticalAlignment", int,
                      value = labelInt(L, 2, TSLUALABEL_TTF("setVerticalAlignment"), &ok),
                      label->setVerticalAlignment(static_cast<tessera::TextVAlignment>(value)))
TSLUALABEL_TTF_SETTER(ttf_setHorizontalAlignment, "setHorizontalAlignment", int,
                      value = labelInt(L, 2, TSLUALABEL_TTF("setHorizontalAlignment"), &ok),
                      label->setHorizontalAlignment(static_cast<tessera::TextHAlignment>(value)))
TSLUALABEL_TTF_SETTER(ttf_setBlendFunc, "setBlendFunc", tessera::BlendFunc,
                      ok = luaconv_read_blendfunc(L, 2, &value, TSLUALABEL_TTF("setBlendFunc")),
                      label->setBlendFunc(value))

TSLUALABEL_TTF_GETTER(ttf_getString, "getString", lua_pushstring(L, label->getString().c_str()))
TSLUALABEL_TTF_GETTER(ttf_getFontSize, "getFontSize", lua_pushnumber(L, label->getFontSize()))
TSLUALABEL_TTF_GETTER(ttf_getFontName, "getFontName", lua_pushstring(L, label->getFontName().c_str()))
TSLUALABEL_TTF_GETTER(ttf_getDimensions, "getDimensions", luaconv_push_size(L, label->getDimensions()))
TSLUALABEL_TTF_GETTER(ttf_getHorizontalAlignment, "getHorizontalAlignment",
                      lua_pushnumber(L, static_cast<int>(label->getHorizontalAlignment())))
TSLUALABEL_TTF_GETTER(ttf_getVerticalAlignment, "getVerticalAlignment",
                      lua_pushnumber(L, static_cast<int>(label->getVerticalAlignment())))
TSLUALABEL_TTF_GETTER(ttf_getTextDefinition, "getTextDefinition",
                      luaconv_push_fontdefinition(L, label->getTextDefinition()))
TSLUALABEL_TTF_GETTER(ttf_getBlendFunc, "getBlendFunc", luaconv_push_blendfunc(L, label->getBlendFunc()))

// An optional trailing update flag, which the engine ignores but scripts pass.
bool ttfUpdateFlag(lua_State* L, int index, const char* luaName, bool* ok) {
    // Tells a missing flag from a bad one by the stack height. enableShadow with three arguments
    // has four slots filled, 4 < 5 holds, and the flag is true with ok untouched. An explicit nil
    // does fill the slot, so it goes through labelBool like any other value.
    if (lua_gettop(L) < index) return true;
    return labelBool(L, index, luaName, ok);
}

// Takes offset, opacity and blur in slots 2 to 4, with the update flag as an optional slot 5.
int ttf_enableShadow(lua_State* L) {
    auto* label = TSLUALABEL_TTF_SELF("enableShadow");
    const int given = tessera::luamanual::argc(L);
    if (given != 3 && given != 4) return labelCount(L, TSLUALABEL_TTF("enableShadow"), 3);
    bool ok = true;
    tessera::Size offset;
    // The offset is converted by the size reader, not the Vec2 reader used for the bitmap label's
    // image offset, so scripts give it in the form of a size. As the first read it may assign ok
    // outright; the reads after it chain on the result.
    ok = luaconv_read_size(L, 2, &offset, TSLUALABEL_TTF("enableShadow"));
    const float opacity = labelFloat(L, 3, TSLUALABEL_TTF("enableShadow"), &ok);
    const float blur = labelFloat(L, 4, TSLUALABEL_TTF("enableShadow"), &ok);
    const bool update = ttfUpdateFlag(L, 5, TSLUALABEL_TTF("enableShadow"), &ok);
    if (!ok) return labelBad(L, "lua_ts_LabelTTF_enableShadow");
    label->enableShadow(offset, opacity, blur, update);
    return tessera::luamanual::returnSelf(L);
}

// Colour in slot 2, stroke size in slot 3 and an optional flag in slot 4. With the flag left out,
// three slots are filled, 3 < 4 holds, and update is true.
int ttf_enableStroke(lua_State* L) {
    auto* label = TSLUALABEL_TTF_SELF("enableStroke");
    const int given = tessera::luamanual::argc(L);
    if (given != 2 && given != 3) return labelCount(L, TSLUALABEL_TTF("enableStroke"), 2);
    tessera::Color3B colour;
    bool ok = luaconv_read_color3b(L, 2, &colour, TSLUALABEL_TTF("enableStroke"));
    const float size = labelFloat(L, 3, TSLUALABEL_TTF("enableStroke"), &ok);
    const bool update = ttfUpdateFlag(L, 4, TSLUALABEL_TTF("enableStroke"), &ok);
    // Tested only after the flag has been handled, so a bad trailing flag rejects the whole call
    // and the stroke stays as it was.
    if (!ok) return labelBad(L, "lua_ts_LabelTTF_enableStroke");
    label->enableStroke(colour, size, update);
    return tessera::luamanual::returnSelf(L);
}

// Unlike the macro-built setters it accepts a second argument, the update flag in slot 3, which is
// why it is written out by hand.
int ttf_setFontFillColor(lua_State* L) {
    auto* label = TSLUALABEL_TTF_SELF("setFontFillColor");
    const int given = tessera::luamanual::argc(L);
    if (given != 1 && given != 2) return labelCount(L, TSLUALABEL_TTF("setFontFillColor"), 1);
    tessera::Color3B colour;
    bool ok = luaconv_read_color3b(L, 2, &colour, TSLUALABEL_TTF("setFontFillColor"));
    const bool update = ttfUpdateFlag(L, 3, TSLUALABEL_TTF("setFontFillColor"), &ok);
    if (!ok) return labelBad(L, "lua_ts_LabelTTF_setFontFillColor");
    label->setFontFillColor(colour, update);
    return tessera::luamanual::returnSelf(L);
}

// The flag is the only argument and may be left out, so the valid counts are 0 and 1. With none,
// only the label is on the stack, 1 < 2 holds in ttfUpdateFlag, and update is true.
int ttf_disableShadow(lua_State* L) {
    auto* label = TSLUALABEL_TTF_SELF("disableShadow");
    if (tessera::luamanual::argc(L) > 1) return labelCount(L, TSLUALABEL_TTF("disableShadow"), 0);
    bool ok = true;
    const bool update = ttfUpdateFlag(L, 2, TSLUALABEL_TTF("disableShadow"), &ok);
    if (!ok) return labelBad(L, "lua_ts_LabelTTF_disableShadow");
    label->disableShadow(update);
    return tessera::luamanual::returnSelf(L);
}

// Same argument rules as disableShadow: nothing, or one boolean.
int ttf_disableStroke(lua_State* L) {
    auto* label = TSLUALABEL_TTF_SELF("disableStroke");
    if (tessera::luamanual::argc(L) > 1) return labelCount(L, TSLUALABEL_TTF("disableStroke"), 0);
    bool ok = true;
    const bool update = ttfUpdateFlag(L, 2, TSLUALABEL_TTF("disableStroke"), &ok);
    if (!ok) return labelBad(L, "lua_ts_LabelTTF_disableStroke");
    label->disableStroke(update);
    return tessera::luamanual::returnSelf(L);
}

#undef TSLUALABEL_TTF_SETTER
#undef TSLUALABEL_TTF_GETTER
#undef TSLUALABEL_TTF_SELF
#undef TSLUALABEL_TTF

// Maps the names scripts call to the functions above; a new binding is out of reach for scripts
// until it has an entry here. There is no closing null entry, because labelClass is given both
// ends of the array; luaL_register, which looks for such an entry, could not be used on it.
const luaL_Reg kLabelBMFontFunctions[] = {
    {"new", bm_new},
    {"setLineBreakWithoutSpace", bm_setLineBreakWithoutSpace},
    {"getBlendFunc", bm_getBlendFunc},
    {"isOpacityModifyRGB", bm_isOpacityModifyRGB},
    {"getLetter", bm_getLetter},
    {"getString", bm_getString},
    {"setBlendFunc", bm_setBlendFunc},
    {"setString", bm_setString},
    {"initWithString", bm_initWithString},
    {"setOpacityModifyRGB", bm_setOpacityModifyRGB},
    {"getFntFile", bm_getFntFile},
    {"setFntFile", bm_setFntFile},
    {"setAlignment", bm_setAlignment},
    {"setWidth", bm_setWidth},
    {"create", bm_create},
};

// Holds the hand-written and the macro-built bindings alike. As with the table above, its end is
// found with std::end and not with a null entry.
const luaL_Reg kLabelTTFFunctions[] = {
    {"new", ttf_new},
    {"enableShadow", ttf_enableShadow},
    {"setDimensions", ttf_setDimensions},
    {"getFontSize", ttf_getFontSize},
    {"getString", ttf_getString},
    {"setFlippedY", ttf_setFlippedY},
    {"setFlippedX", ttf_setFlippedX},
    {"setTextDefinition", ttf_setTextDefinition},
    {"setFontName", ttf_setFontName},
    {"getHorizontalAlignment", ttf_getHorizontalAlignment},
    {"initWithStringAndTextDefinition", ttf_initWithStringAndTextDefinition},
    {"setString", ttf_setString},
    {"initWithString", ttf_initWithString},
    {"setFontFillColor", ttf_setFontFillColor},
    {"getBlendFunc", ttf_getBlendFunc},
    {"enableStroke", ttf_enableStroke},
    {"getDimensions", ttf_getDimensions},
    {"setVerticalAlignment", ttf_setVerticalAlignment},
    {"setFontSize", ttf_setFontSize},
    {"getVerticalAlignment", ttf_getVerticalAlignment},
    {"getTextDefinition", ttf_getTextDefinition},
    {"setBlendFunc", ttf_setBlendFunc},
    {"getFontName", ttf_getFontName},
    {"setHorizontalAlignment", ttf_setHorizontalAlignment},
    {"disableShadow", ttf_disableShadow},
    {"disableStroke", ttf_disableStroke},
    {"create", ttf_create},
    {"createWithFontDefinition", ttf_createWithFontDefinition},
};

// Registers one label class inside the "ts" table. className is the key scripts use under ts,
// while luaType is the full type name that the bindings push objects with and check them against;
// the two must stay in step, as in "LabelTTF" and "ts.LabelTTF".
void labelClass(lua_State* L, const char* className, const char* luaType, const luaL_Reg* begin,
                const luaL_Reg* end) {
    tolua_module(L, "ts", 0);
    tolua_beginmodule(L, "ts");
    // Declares the type to tolua before tolua_cclass links it to its base.
    tolua_usertype(L, luaType);
    // Naming "ts.Node" as the base lets scripts call node methods on a label. The null collector
    // means Lua's garbage collection runs no destructor for these objects, which fits labels whose
    // lifetime is managed by reference counting.
    tolua_cclass(L, className, luaType, "ts.Node", nullptr);
    tolua_beginmodule(L, className);
    for (const luaL_Reg* entry = begin; entry != end; ++entry) tolua_function(L, entry->name, entry->func);
    // Each tolua_beginmodule leaves a table on the Lua stack, so two closing calls are needed: the
    // first for the class, the second for "ts". With one missing, later registrations would start
    // from the wrong table.
    tolua_endmodule(L);
    tolua_endmodule(L);
}

} // namespace

namespace tessera {
namespace luamanual {

// Registers both classes and records the names for each. The type string appears in the class
// registration, in the record and in the bindings' own checks, so renaming a type means changing
// all of them together.
void registerDeprecatedLabels(lua_State* L) {
    labelClass(L, "LabelBMFont", "ts.LabelBMFont", std::begin(kLabelBMFontFunctions), std::end(kLabelBMFontFunctions));
    // Passes the C++ type name, the bare class name and the Lua type name. The bare form is what
    // cast_replacement looks up after dropping the "TS" prefix: "TSLabelBMFont" becomes
    // "LabelBMFont".
    recordLuaTypeName(typeid(LabelBMFont).name(), "LabelBMFont", "ts.LabelBMFont");
    labelClass(L, "LabelTTF", "ts.LabelTTF", std::begin(kLabelTTFFunctions), std::end(kLabelTTFFunctions));
    recordLuaTypeName(typeid(LabelTTF).name(), "LabelTTF", "ts.LabelTTF");
}

} // namespace luamanual
} // namespace tessera
