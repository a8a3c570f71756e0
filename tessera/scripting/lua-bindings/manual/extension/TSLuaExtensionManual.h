#pragma once
// The extension module for scripts: the generated updater classes of
// tools/bindgen/extension.ini and the hand-written additions that take Lua functions.

extern "C" {
#include <lua.h>
}

#include "tessera/core/TSRef.h"
#include "tessera/extension/TSScrollView.h"
#include "tessera/extension/TSTableView.h"
#include "tessera/updater/TSAssetsManager.h"

namespace tessera {

// The single-package updater's delegate for scripts: each operation calls the Lua
// function registered on it under handler type 31 (progress), 32 (success) or 33 (error).
// The updater's user object, and kept alive with it apart from that (`Node::keepAlongside`).
class LuaAssetsManagerDelegateProtocol : public Ref, public extension::AssetsManagerDelegateProtocol {
public:
    void onError(int errorCode) override;
    void onProgress(int percent) override;
    void onSuccess() override;
};

// A scroll view's delegate for scripts: calls the view's handlers of types 21 and 22 with
// the empty string. The view's user object, and kept alive with it apart from that.
class LuaScrollViewDelegate : public Ref, public extension::ScrollViewDelegate {
public:
    void scrollViewDidScroll(extension::ScrollView* view) override;
    void scrollViewDidZoom(extension::ScrollView* view) override;
};

// A table view's delegate for scripts: each operation calls the table's handler of its
// type (21 to 26). Kept in the table's user-object dictionary under "TableViewDelegate".
class LUA_TableViewDelegate : public Ref, public extension::TableViewDelegate {
public:
    void scrollViewDidScroll(extension::ScrollView* view) override;
    void scrollViewDidZoom(extension::ScrollView* view) override;
    void cellTouched(extension::TableView* table, extension::TableViewCell* cell) override;
    void cellHighlighted(extension::TableView* table, extension::TableViewCell* cell) override;
    void cellUnhighlighted(extension::TableView* table, extension::TableViewCell* cell) override;
    void cellWillRecycle(extension::TableView* table, extension::TableViewCell* cell) override;
};

// A table view's data source for scripts: sizes, cells and the count come from the
// table's handlers of types 27 to 29. Kept under "TableViewDataSource".
class LUA_TableViewDataSource : public Ref, public extension::TableViewDataSource {
public:
    Size tableCellSizeForIndex(extension::TableView* table, ssize_t idx) override;
    extension::TableViewCell* tableCellAtIndex(extension::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(extension::TableView* table) override;
};

// When "_G" is a table: opens the generated extension classes, then adds the hand-written
// functions to the class tables that exist. Returns 1.
int open_extension_bindings(lua_State* L);
int register_extension_manual_bindings(lua_State* L);

} // namespace tessera
