/*
 * Lets scripts listen to UI widgets, web views, video players and focus changes, and exchange
 * layout margins as plain tables. A binding checks its object and argument count, stores the Lua
 * function under an integer id, and installs a C++ closure holding just that id. When the event
 * fires, the closure pushes the sender and the event's values onto the engine's Lua stack and runs
 * the handler. Widget and web view ids are tied to their object; edit boxes, video players and
 * focus listeners keep theirs in other ways. The open function at the end runs the generated
 * registrations before the additions that extend them.
 */
#include "tessera/scripting/lua-bindings/manual/ui/TSLuaUIManual.h"

#include "tessera/events/TSEventListenerFocus.h"
#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"
#include "tessera/ui/TSCheckBox.h"
#include "tessera/ui/TSEditBox.h"
#include "tessera/ui/TSLayoutParameter.h"
#include "tessera/ui/TSListView.h"
#include "tessera/ui/TSPageView.h"
#include "tessera/ui/TSRadioButton.h"
#include "tessera/ui/TSScrollView.h"
#include "tessera/ui/TSSlider.h"
#include "tessera/ui/TSTextField.h"
#include "tessera/ui/TSVideoPlayer.h"
#include "tessera/ui/TSWebView.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {

using namespace luamanual;

namespace {

// Takes the function, the class, the count given and the count expected. Counts leave out the
// object itself: a listener binding expects 1, while its function sits at stack index 2.
constexpr const char* kUICountError = "'%s' function of %s has wrong number of arguments: %d, was expecting %d\n";
// The manager's type number for focus handlers. Registering stores under it and cloning looks it
// up, so both must use this constant or a clone would find no handler.
constexpr int kUIFocusHandlerType = 57;

// The object a listener is installed on, tested against the class: another userdata (a
// plain node given to a widget method) must not be taken for a widget.
template <class T>
T* uiSelf(lua_State* L, const char* luaType, const char* bindingName) {
    auto* object = static_cast<T*>(objectAt(L, 1, luaType));
    // luaL_error leaves the binding by a long jump, so callers use the result without a null test.
    // They call this before counting arguments, so a wrong object is reported ahead of a wrong
    // count.
    if (object == nullptr) luaL_error(L, "invalid 'self' in function '%s'", bindingName);
    return object;
}

// Stores argument 2 as a handler released with the object.
int uiStoreHandler(lua_State* L, Ref* object) {
    const int handler = storeFunction(L, 2);
    // Id 0 means that no function was stored: nothing is tied to the object, and the closure built
    // on it does nothing when the event comes. A second call stores a further id and leaves the
    // earlier one with the object.
    if (handler != 0) ScriptHandlerMgr::getInstance()->addCustomScriptHandler(object, handler);
    return handler;
}

// Pushes `object` and the integers, then calls the handler.
void uiCallHandler(int handler, Ref* object, const char* fallbackType, std::initializer_list<int> values) {
    if (handler == 0) return;
    // The state is fetched when the event fires. Closures keep the handler id and not the
    // registering call's lua_State, which may belong to a coroutine that has ended by then.
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();
    pushObject(L, object, fallbackType);
    for (int value : values) lua_pushinteger(L, value);
    // The argument count is the object plus the integers: a radio button group passes {index,
    // type}, so 1 + 2 = 3, while a click passes an empty list and gives 1. It must match what was
    // pushed above, since Lua finds the function's arguments by counting back from the top.
    stack->executeHandler(handler, 1 + static_cast<int>(values.size()));
    stack->clearStack();
}

int lua_tessera_Widget_addTouchEventListener(lua_State* L) {
    auto* widget = uiSelf<ui::Widget>(L, "tsui.Widget", "lua_tessera_Widget_addTouchEventListener");
    if (argc(L) != 1) return luaL_error(L, kUICountError, "addTouchEventListener", "Widget", argc(L), 1);
    const int handler = uiStoreHandler(L, widget);
    // The closure captures the id by value, because the local is gone once this binding returns.
    // The script receives the sender and the touch phase as an integer.
    widget->addTouchEventListener([handler](Ref* sender, ui::Widget::TouchEventType type) {
        uiCallHandler(handler, sender, "ts.Ref", {static_cast<int>(type)});
    });
    return 0;
}

int lua_tessera_Widget_addClickEventListener(lua_State* L) {
    auto* widget = uiSelf<ui::Widget>(L, "tsui.Widget", "lua_tessera_Widget_addClickEventListener");
    if (argc(L) != 1) return luaL_error(L, kUICountError, "addClickEventListener", "Widget", argc(L), 1);
    const int handler = uiStoreHandler(L, widget);
    // A click has no event type, so the sender is the handler's sole argument.
    widget->addClickEventListener([handler](Ref* sender) { uiCallHandler(handler, sender, "ts.Ref", {}); });
    return 0;
}

int lua_tessera_CheckBox_addEventListener(lua_State* L) {
    auto* box = uiSelf<ui::CheckBox>(L, "tsui.CheckBox", "lua_tessera_CheckBox_addEventListener");
    if (argc(L) != 1) return luaL_error(L, kUICountError, "addEventListener", "CheckBox", argc(L), 1);
    const int handler = uiStoreHandler(L, box);
    // The script gets the box and the event type as an integer; the enum's numeric values are
    // therefore part of what scripts rely on.
    box->addEventListener([handler](Ref* sender, ui::CheckBox::EventType type) {
        uiCallHandler(handler, sender, "ts.Ref", {static_cast<int>(type)});
    });
    return 0;
}

int lua_tessera_RadioButton_addEventListener(lua_State* L) {
    auto* button = uiSelf<ui::RadioButton>(L, "tsui.RadioButton", "lua_tessera_RadioButton_addEventListener");
    if (argc(L) != 1) return luaL_error(L, kUICountError, "addEventListener", "RadioButton", argc(L), 1);
    const int handler = uiStoreHandler(L, button);
    // This listener gets a RadioButton rather than a Ref, so the more exact class name can serve
    // as the fallback type.
    button->addEventListener([handler](ui::RadioButton* sender, ui::RadioButton::EventType type) {
        uiCallHandler(handler, sender, "tsui.RadioButton", {static_cast<int>(type)});
    });
    return 0;
}

int lua_tessera_RadioButtonGroup_addEventListener(lua_State* L) {
    auto* group =
        uiSelf<ui::RadioButtonGroup>(L, "tsui.RadioButtonGroup", "lua_tessera_RadioButtonGroup_addEventListener");
    if (argc(L) != 1) return luaL_error(L, kUICountError, "addEventListener", "RadioButtonGroup", argc(L), 1);
    const int handler = uiStoreHandler(L, group);
    // The button is pushed as the sender, not the group the listener was installed on. The
    // script's function takes (button, index, type) in that order.
    group->addEventListener([handler](ui::RadioButton* button, int index, ui::RadioButtonGroup::EventType type) {
        uiCallHandler(handler, button, "tsui.RadioButton", {index, static_cast<int>(type)});
    });
    return 0;
}

int lua_tessera_Slider_addEventListener(lua_State* L) {
    auto* slider = uiSelf<ui::Slider>(L, "tsui.Slider", "lua_tessera_Slider_addEventListener");
    if (argc(L) != 1) return luaL_error(L, kUICountError, "addEventListener", "Slider", argc(L), 1);
    const int handler = uiStoreHandler(L, slider);
    // No slider position is passed along; a script that needs it has to ask the sender.
    slider->addEventListener([handler](Ref* sender, ui::Slider::EventType type) {
        uiCallHandler(handler, sender, "ts.Ref", {static_cast<int>(type)});
    });
    return 0;
}

int lua_tessera_TextField_addEventListener(lua_State* L) {
    auto* field = uiSelf<ui::TextField>(L, "tsui.TextField", "lua_tessera_TextField_addEventListener");
    if (argc(L) != 1) return luaL_error(L, kUICountError, "addEventListener", "TextField", argc(L), 1);
    const int handler = uiStoreHandler(L, field);
    // The text is not among the arguments either, just the field and what happened to it.
    field->addEventListener([handler](Ref* sender, ui::TextField::EventType type) {
        uiCallHandler(handler, sender, "ts.Ref", {static_cast<int>(type)});
    });
    return 0;
}

int lua_tessera_ScrollView_addEventListener(lua_State* L) {
    auto* view = uiSelf<ui::ScrollView>(L, "tsui.ScrollView", "lua_tessera_ScrollView_addEventListener");
    if (argc(L) != 1) return luaL_error(L, kUICountError, "addEventListener", "ScrollView", argc(L), 1);
    const int handler = uiStoreHandler(L, view);
    view->addEventListener([handler](Ref* sender, ui::ScrollView::EventType type) {
        uiCallHandler(handler, sender, "ts.Ref", {static_cast<int>(type)});
    });
    return 0;
}

int lua_tessera_ListView_addEventListener(lua_State* L) {
    auto* list = uiSelf<ui::ListView>(L, "tsui.ListView", "lua_tessera_ListView_addEventListener");
    if (argc(L) != 1) return luaL_error(L, kUICountError, "addEventListener", "ListView", argc(L), 1);
    const int handler = uiStoreHandler(L, list);
    // Reports the list's own events. Scrolling events of the same object use a different enum and
    // go through addScrollViewEventListener, so their integers must not be compared with these.
    list->addEventListener([handler](Ref* sender, ui::ListView::EventType type) {
        uiCallHandler(handler, sender, "ts.Ref", {static_cast<int>(type)});
    });
    return 0;
}

int lua_tessera_ListView_addScrollViewEventListener(lua_State* L) {
    auto* list = uiSelf<ui::ListView>(L, "tsui.ListView", "lua_tessera_ListView_addScrollViewEventListener");
    if (argc(L) != 1) return luaL_error(L, kUICountError, "addScrollViewEventListener", "ListView", argc(L), 1);
    const int handler = uiStoreHandler(L, list);
    // The qualified name is needed: ListView declares an addEventListener of its own, which hides
    // the base class's, so a plain call would look for a ListView callback. The handler here has
    // its own id, separate from the one stored by ListView's addEventListener.
    list->ui::ScrollView::addEventListener([handler](Ref* sender, ui::ScrollView::EventType type) {
        uiCallHandler(handler, sender, "ts.Ref", {static_cast<int>(type)});
    });
    return 0;
}

int lua_tessera_PageView_addEventListener(lua_State* L) {
    auto* pages = uiSelf<ui::PageView>(L, "tsui.PageView", "lua_tessera_PageView_addEventListener");
    if (argc(L) != 1) return luaL_error(L, kUICountError, "addEventListener", "PageView", argc(L), 1);
    const int handler = uiStoreHandler(L, pages);
    pages->addEventListener([handler](Ref* sender, ui::PageView::EventType type) {
        uiCallHandler(handler, sender, "ts.Ref", {static_cast<int>(type)});
    });
    return 0;
}

// The callers pass class and function as one name, so this format has one string placeholder where
// kUICountError has two.
constexpr const char* kUIEditBoxCountError = "%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n";

int lua_tessera_EditBox_registerScriptEditBoxHandler(lua_State* L) {
    auto* box = uiSelf<ui::EditBox>(L, "tsui.EditBox", "lua_tessera_EditBox_registerScriptEditBoxHandler");
    if (argc(L) != 1) {
        return luaL_error(L, kUIEditBoxCountError, "tsui.EditBox:registerScriptEditBoxHandler", argc(L), 1);
    }
    // The id goes straight to the box and is not added to the object's custom handlers, as
    // uiStoreHandler would do. The box therefore holds the id, and unregistering passes none.
    box->registerScriptEditBoxHandler(storeFunction(L, 2));
    return 0;
}

int lua_tessera_EditBox_unregisterScriptEditBoxHandler(lua_State* L) {
    auto* box = uiSelf<ui::EditBox>(L, "tsui.EditBox", "lua_tessera_EditBox_unregisterScriptEditBoxHandler");
    if (argc(L) != 0) {
        return luaL_error(L, kUIEditBoxCountError, "tsui.EditBox:unregisterScriptEditBoxHandler", argc(L), 0);
    }
    box->unregisterScriptEditBoxHandler();
    return 0;
}

// Like the edit box format, it takes a full "class:function" name followed by the given and the
// expected count.
constexpr const char* kUIExperimentalCountError = "%s has wrong number of arguments: %d, was expecting %d\n ";

// Calls a web view handler with the view and the URL; its first result, when asked for.
bool uiCallWebViewHandler(int handler, experimental::ui::WebView* view, const std::string& url, bool wantResult) {
    // Unlike uiCallHandler this does not test for id 0, so the closures test it before they call.
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();
    pushObject(L, view, "tsexp.WebView");
    // Lua makes its own copy of the string, so the URL need not outlive the call. The copy ends at
    // the first zero byte.
    lua_pushstring(L, url.c_str());
    const int result = stack->executeHandler(handler, 2);
    stack->clearStack();
    // Any nonzero result counts as true: 2 gives true and 0 gives false. Without wantResult the
    // answer is false whatever the handler returned.
    return wantResult && result != 0;
}

// The steps shared by the three web view callbacks: check the object, check the count, store the
// handler, then let `setter` install the closure. `name` appears in the count error and `binding`
// in the error for a wrong object.
template <class Setter>
int uiSetWebViewCallback(lua_State* L, const char* name, const char* binding, Setter setter) {
    auto* view = uiSelf<experimental::ui::WebView>(L, "tsexp.WebView", binding);
    if (argc(L) != 1) return luaL_error(L, kUIExperimentalCountError, name, argc(L), 1);
    const int handler = uiStoreHandler(L, view);
    setter(view, handler);
    return 0;
}

int lua_tessera_WebView_setOnShouldStartLoading(lua_State* L) {
    return uiSetWebViewCallback(L, "tsexp.WebView:setOnShouldStartLoading", "lua_tessera_WebView_setOnShouldStartLoading",
                                [](experimental::ui::WebView* view, int handler) {
                                    view->setOnShouldStartLoading(
                                        [handler](experimental::ui::WebView* sender, const std::string& url) {
                                            // The view receives this bool as its answer. It is
                                            // false when no function was stored, and the && then
                                            // also keeps uiCallWebViewHandler from running with id
                                            // 0.
                                            return handler != 0 && uiCallWebViewHandler(handler, sender, url, true);
                                        });
                                });
}

int lua_tessera_WebView_setOnDidFinishLoading(lua_State* L) {
    return uiSetWebViewCallback(L, "tsexp.WebView:setOnDidFinishLoading", "lua_tessera_WebView_setOnDidFinishLoading",
                                [](experimental::ui::WebView* view, int handler) {
                                    view->setOnDidFinishLoading(
                                        [handler](experimental::ui::WebView* sender, const std::string& url) {
                                            // This callback returns nothing to the view, so the
                                            // handler's result is not asked for.
                                            if (handler != 0) uiCallWebViewHandler(handler, sender, url, false);
                                        });
                                });
}

int lua_tessera_WebView_setOnDidFailLoading(lua_State* L) {
    return uiSetWebViewCallback(L, "tsexp.WebView:setOnDidFailLoading", "lua_tessera_WebView_setOnDidFailLoading",
                                [](experimental::ui::WebView* view, int handler) {
                                    view->setOnDidFailLoading(
                                        [handler](experimental::ui::WebView* sender, const std::string& url) {
                                            // The script learns which URL failed; no reason for
                                            // the failure is passed on.
                                            if (handler != 0) uiCallWebViewHandler(handler, sender, url, false);
                                        });
                                });
}

// The handler id lives in the closure only, for the rest of the run.
int lua_tessera_VideoPlayer_addEventListener(lua_State* L) {
    auto* player = uiSelf<experimental::ui::VideoPlayer>(L, "tsexp.VideoPlayer", "lua_tessera_VideoPlayer_addEventListener");
    if (argc(L) != 1) return luaL_error(L, kUIExperimentalCountError, "tsexp.VideoPlayer:addEventListener", argc(L), 1);
    const int handler = storeFunction(L, 2);
    // When the id is 0, uiCallHandler returns before it touches the Lua stack, so the closure
    // needs no test of its own.
    player->addEventListener([handler](Ref* sender, experimental::ui::VideoPlayer::EventType type) {
        uiCallHandler(handler, sender, "ts.Ref", {static_cast<int>(type)});
    });
    return 0;
}

// Reads one side of a margin table. A missing field counts as 0, and lua_tonumber turns the string
// "12" into 12 and any other non-number into 0. The pop restores the stack level, so the reads can
// follow one another.
float uiMarginField(lua_State* L, int index, const char* name) {
    lua_getfield(L, index, name);
    const float value = lua_isnil(L, -1) ? 0.0f : static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

int lua_tessera_LayoutParameter_setMargin(lua_State* L) {
    auto* parameter = uiSelf<ui::LayoutParameter>(L, "tsui.LayoutParameter", "lua_tessera_LayoutParameter_setMargin");
    if (argc(L) != 1) return luaL_error(L, kUICountError, "setMargin", "LayoutParameter", argc(L), 1);
    // Tested before any field is read, because lua_getfield on a number or nil would raise Lua's
    // own indexing error instead of this binding's.
    if (!lua_istable(L, 2)) return invalidArguments(L, "lua_tessera_LayoutParameter_setMargin");
    const float left = uiMarginField(L, 2, "left");
    const float top = uiMarginField(L, 2, "top");
    const float right = uiMarginField(L, 2, "right");
    const float bottom = uiMarginField(L, 2, "bottom");
    // The constructor takes left, top, right, bottom. A script's {left = 5, top = 3} becomes
    // Margin(5, 3, 0, 0), so sides left out are reset to 0 and do not keep their former value.
    parameter->setMargin(ui::Margin(left, top, right, bottom));
    return 0;
}

int lua_tessera_LayoutParameter_getMargin(lua_State* L) {
    auto* parameter = uiSelf<ui::LayoutParameter>(L, "tsui.LayoutParameter", "lua_tessera_LayoutParameter_getMargin");
    if (argc(L) != 0) return luaL_error(L, kUICountError, "getMargin", "LayoutParameter", argc(L), 0);
    // The four numbers are copied into a new table. A script that changes the table leaves the
    // parameter as it was until it hands the table to setMargin, which reads the same four keys.
    const ui::Margin& margin = parameter->getMargin();
    lua_newtable(L);
    const std::pair<const char*, float> fields[] = {
        {"left", margin.left}, {"top", margin.top}, {"right", margin.right}, {"bottom", margin.bottom}};
    for (const auto& field : fields) {
        lua_pushnumber(L, field.second);
        // With the number on top, the table is at -2. lua_setfield pops the number, so the table
        // is on top again for the next round and, at the end, as the result.
        lua_setfield(L, -2, field.first);
    }
    return 1;
}

void uiPushWidget(lua_State* L, ui::Widget* widget) {
    // A focus change may have no widget on one side. Pushing nil for it keeps the other widget in
    // its place and the argument count at 2.
    if (widget == nullptr) {
        lua_pushnil(L);
    } else {
        pushObject(L, widget, "tsui.Widget");
    }
}

// Makes the listener call the handler with the widget that lost focus and then the one that got
// it. Assigning onFocusChanged replaces an earlier callback, so the last handler installed is the
// one that runs.
void uiInstallFocusHandler(EventListenerFocus* listener, int handler) {
    listener->onFocusChanged = [handler](ui::Widget* lost, ui::Widget* got) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        lua_State* state = stack->getLuaState();
        uiPushWidget(state, lost);
        uiPushWidget(state, got);
        stack->executeHandler(handler, 2);
    };
}

int tolua_tessera_EventListenerFocus_create(lua_State* L) {
    // Called on the class, so there is no object to check; the class table at index 1 is not
    // counted.
    if (argc(L) != 0) return countError(L, "ts.EventListenerFocus:create", argc(L), 0);
    EventListenerFocus* listener = EventListenerFocus::create();
    if (listener == nullptr) return 0;
    pushObject(L, listener, "ts.EventListenerFocus");
    return 1;
}

int tolua_tessera_EventListenerFocus_registerScriptHandler(lua_State* L) {
    auto* listener = uiSelf<EventListenerFocus>(L, "ts.EventListenerFocus",
                                                "tolua_tessera_EventListenerFocus_registerScriptHandler");
    if (argc(L) != 1) return countError(L, "ts.EventListenerFocus:registerScriptHandler", argc(L), 1);
    const int handler = storeFunction(L, 2);
    // The id is kept twice for two uses. The manager's entry lets clone find it from the listener,
    // while the closure installed below calls it directly without a lookup.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(
        listener, handler, static_cast<ScriptHandlerMgr::HandlerType>(kUIFocusHandlerType));
    uiInstallFocusHandler(listener, handler);
    return 0;
}

int tolua_tessera_EventListenerFocus_clone(lua_State* L) {
    auto* source = uiSelf<EventListenerFocus>(L, "ts.EventListenerFocus", "tolua_tessera_EventListenerFocus_clone");
    if (argc(L) != 0) return countError(L, "ts.EventListenerFocus:clone", argc(L), 0);
    // The copy starts as a new listener and takes over the source's script handler, which is
    // looked up through the manager and not read from the source's onFocusChanged.
    EventListenerFocus* copy = EventListenerFocus::create();
    if (copy == nullptr) return 0;
    const auto type = static_cast<ScriptHandlerMgr::HandlerType>(kUIFocusHandlerType);
    const int handler = ScriptHandlerMgr::getInstance()->findScriptHandler(source, type);
    // A source that had no handler registered still yields a copy, one without a callback.
    if (handler != 0) {
        // The copy is registered under an id of its own, so source and copy do not share one
        // entry.
        const int duplicate = LuaEngine::getInstance()->getLuaStack()->duplicateScriptHandler(handler);
        ScriptHandlerMgr::getInstance()->registerScriptHandler(copy, duplicate, type);
        uiInstallFocusHandler(copy, duplicate);
    }
    pushObject(L, copy, "ts.EventListenerFocus");
    return 1;
}

// The strings are the method names scripts call. The null pair ends the table; addFunctions is
// given no length, so a new entry must go before it.
const luaL_Reg kUIWidgetFunctions[] = {
    {"addTouchEventListener", lua_tessera_Widget_addTouchEventListener},
    {"addClickEventListener", lua_tessera_Widget_addClickEventListener},
    {nullptr, nullptr},
};
const luaL_Reg kUICheckBoxFunctions[] = {
    {"addEventListener", lua_tessera_CheckBox_addEventListener},
    {nullptr, nullptr},
};
const luaL_Reg kUIRadioButtonFunctions[] = {
    {"addEventListener", lua_tessera_RadioButton_addEventListener},
    {nullptr, nullptr},
};
const luaL_Reg kUIRadioButtonGroupFunctions[] = {
    {"addEventListener", lua_tessera_RadioButtonGroup_addEventListener},
    {nullptr, nullptr},
};
const luaL_Reg kUISliderFunctions[] = {
    {"addEventListener", lua_tessera_Slider_addEventListener},
    {nullptr, nullptr},
};
const luaL_Reg kUITextFieldFunctions[] = {
    {"addEventListener", lua_tessera_TextField_addEventListener},
    {nullptr, nullptr},
};
const luaL_Reg kUIScrollViewFunctions[] = {
    {"addEventListener", lua_tessera_ScrollView_addEventListener},
    {nullptr, nullptr},
};
// Scripts reach both kinds of list events by name: addEventListener for the list's own,
// addScrollViewEventListener for those of its scrolling base class.
const luaL_Reg kUIListViewFunctions[] = {
    {"addEventListener", lua_tessera_ListView_addEventListener},
    {"addScrollViewEventListener", lua_tessera_ListView_addScrollViewEventListener},
    {nullptr, nullptr},
};
const luaL_Reg kUIPageViewFunctions[] = {
    {"addEventListener", lua_tessera_PageView_addEventListener},
    {nullptr, nullptr},
};
const luaL_Reg kUIEditBoxFunctions[] = {
    {"registerScriptEditBoxHandler", lua_tessera_EditBox_registerScriptEditBoxHandler},
    {"unregisterScriptEditBoxHandler", lua_tessera_EditBox_unregisterScriptEditBoxHandler},
    {nullptr, nullptr},
};
const luaL_Reg kUIWebViewFunctions[] = {
    {"setOnShouldStartLoading", lua_tessera_WebView_setOnShouldStartLoading},
    {"setOnDidFinishLoading", lua_tessera_WebView_setOnDidFinishLoading},
    {"setOnDidFailLoading", lua_tessera_WebView_setOnDidFailLoading},
    {nullptr, nullptr},
};
const luaL_Reg kUIVideoPlayerFunctions[] = {
    {"addEventListener", lua_tessera_VideoPlayer_addEventListener},
    {nullptr, nullptr},
};
const luaL_Reg kUILayoutParameterFunctions[] = {
    {"setMargin", lua_tessera_LayoutParameter_setMargin},
    {"getMargin", lua_tessera_LayoutParameter_getMargin},
    {nullptr, nullptr},
};
// `create` is meant for the class, while the other two check for a listener as their object.
const luaL_Reg kUIEventListenerFocusFunctions[] = {
    {"create", tolua_tessera_EventListenerFocus_create},
    {"registerScriptHandler", tolua_tessera_EventListenerFocus_registerScriptHandler},
    {"clone", tolua_tessera_EventListenerFocus_clone},
    {nullptr, nullptr},
};

} // namespace

// Extends classes by their Lua names, so the generated UI classes have to be registered first, as
// open_ui_bindings does.
int register_ui_manual_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    addFunctions(L, "tsui.Widget", kUIWidgetFunctions);
    addFunctions(L, "tsui.CheckBox", kUICheckBoxFunctions);
    addFunctions(L, "tsui.RadioButton", kUIRadioButtonFunctions);
    addFunctions(L, "tsui.RadioButtonGroup", kUIRadioButtonGroupFunctions);
    addFunctions(L, "tsui.Slider", kUISliderFunctions);
    addFunctions(L, "tsui.TextField", kUITextFieldFunctions);
    addFunctions(L, "tsui.LayoutParameter", kUILayoutParameterFunctions);
    addFunctions(L, "tsui.ScrollView", kUIScrollViewFunctions);
    addFunctions(L, "tsui.ListView", kUIListViewFunctions);
    addFunctions(L, "tsui.PageView", kUIPageViewFunctions);
    addFunctions(L, "tsui.EditBox", kUIEditBoxFunctions);
    // The field's own insertText, bound from its header, would take a length past the script's text.
    addFunctions(L, "tsui.UITSTextField", kTextFieldTTFFunctions);
    return 1;
}

// Kept apart from the "tsui" additions because "tsexp.WebView" belongs to the experimental
// classes, which open_ui_bindings registers later.
int register_webview_manual_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    addFunctions(L, "tsexp.WebView", kUIWebViewFunctions);
    return 1;
}

int register_videoplayer_manual_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    addFunctions(L, "tsexp.VideoPlayer", kUIVideoPlayerFunctions);
    return 1;
}

// The order matters: each group of hand-written functions follows the generated registration of
// the classes it extends. If "_G" is not a table, nothing is registered, though the result is
// still 1; a null state gives 0.
int open_ui_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_tessera_ui(L);
        register_ui_manual_bindings(L);
        register_all_tessera_experimental_ui(L);
        register_webview_manual_bindings(L);
        register_videoplayer_manual_bindings(L);
        addFunctions(L, "ts.EventListenerFocus", kUIEventListenerFocusFunctions);
    }
    // Removes the value of "_G", table or not, which stayed on the stack during the registrations.
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
