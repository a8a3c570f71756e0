#pragma once
// The extension module for scripts: the generated updater classes of
// tools/bindgen/extension.ini and the hand-written additions that take Lua functions.

extern "C" {
#include <lua.h>
}

#include "tessera/core/TSRef.h"
#include "tessera/updater/TSAssetsManager.h"

namespace tessera {

// The single-package updater's delegate for scripts: each operation calls the Lua
// function registered on it under handler type 31 (progress), 32 (success) or 33 (error).
// Kept alive as the updater's user object.
class LuaAssetsManagerDelegateProtocol : public Ref, public extension::AssetsManagerDelegateProtocol {
public:
    void onError(int errorCode) override;
    void onProgress(int percent) override;
    void onSuccess() override;
};

// When "_G" is a table: opens the generated extension classes, then adds the hand-written
// functions to the class tables that exist. Returns 1.
int open_extension_bindings(lua_State* L);
int register_extension_manual_bindings(lua_State* L);

} // namespace tessera
