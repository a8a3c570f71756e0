#pragma once
// The call-function action whose callback is a Lua handler (handler type 2 on the action).

#include <functional>

#include "tessera/actions/TSActionInstant.h"

struct lua_State;

namespace tessera {

class LuaCallFunc : public CallFuncN {
public:
    // Receives the action that fires (a clone passes itself) and its target.
    using Callback = std::function<void(LuaCallFunc* action, Node* target)>;

    // A fresh action without callback, autoreleased; null when allocation fails.
    static LuaCallFunc* create();

    bool initWithFunction(const Callback& callback);
    void execute() override;
    // Null when this action holds no type-2 handler; otherwise a fresh action with the
    // same callback, its own copy of the handler (the same function under a new id) and,
    // while this one still holds its extra value, its own reference to that value.
    LuaCallFunc* clone() const override;

    // Holds `ref`, a registry reference in `L`, until the first call or the action's end.
    void setExtraValue(lua_State* L, int ref);
    bool hasExtraValue() const { return _extraState != nullptr; }
    // Pushes the extra value and gives up the reference; false (nothing pushed) when none.
    bool pushAndReleaseExtraValue();

protected:
    LuaCallFunc() = default;
    ~LuaCallFunc() override;

    void releaseExtraValue();

    Callback _luaCallback;
    lua_State* _extraState = nullptr;
    int _extraRef = 0;
};

} // namespace tessera
