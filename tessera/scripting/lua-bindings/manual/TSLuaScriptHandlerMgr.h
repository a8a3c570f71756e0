#pragma once
// Which Lua function (handler id) an engine object holds for which handler type.
// Objects are keys only: the registry never retains them.

#include <map>
#include <utility>
#include <vector>

struct lua_State;

namespace tessera {

class Ref;

class ScriptHandlerMgr {
public:
    // The numbers are part of the scripting interface: scripts pass them in.
    enum class HandlerType : int {
        NodeEvent = 0,
        MenuItemTap = 1,
        CallFuncAction = 2,

        LayerTouch = 4,
        LayerKeypad = 5,
        LayerAccelerometer = 6,

        // ControlEvent + i for bit i of a control-event mask.
        ControlEvent = 7,
        ControlEvent0 = 7,
        ControlEvent1,
        ControlEvent2,
        ControlEvent3,
        ControlEvent4,
        ControlEvent5,
        ControlEvent6,
        ControlEvent7,
        ControlEvent8 = 15,

        WebSocketEvent = 16,
        WebSocketOpen = 16,
        WebSocketMessage,
        WebSocketClose,
        WebSocketError = 19,

        GLNodeDraw = 20,

        ScrollTableEvent = 21,
        ScrollViewScroll = 21,
        ScrollViewZoom,
        TableCellTouched,
        TableCellHighlight,
        TableCellUnhighlight,
        TableCellWillRecycle,
        TableCellSizeForIndex,
        TableCellAtIndex,
        TableViewCellCount = 29,

        XhrReadyStateChange = 30,

        AssetsManagerEvent = 31,
        AssetsManagerProgress = 31,
        AssetsManagerSuccess,
        AssetsManagerError = 33,

        ArmatureEvent = 35,

        ListenerAcceleration = 36,
        ListenerCustom = 37,
        ListenerEvent = 38,
        ListenerKeyPressed = 38,
        ListenerKeyReleased,
        ListenerTouchBegan = 40,
        ListenerTouchMoved,
        ListenerTouchEnded,
        ListenerTouchCancelled,
        ListenerTouchesBegan = 44,
        ListenerTouchesMoved,
        ListenerTouchesEnded,
        ListenerTouchesCancelled,
        ListenerMouseDown = 48,
        ListenerMouseUp,
        ListenerMouseMove,
        ListenerMouseScroll = 51,

        PhysicsContactBegin = 53,
        PhysicsContactPreSolve,
        PhysicsContactPostSolve,
        PhysicsContactSeparate = 56,

        ListenerFocus = 57,

        SpineEvent = 64,
        SkeletonStart = 64,
        SkeletonEnd,
        SkeletonComplete,
        SkeletonEvent = 67,

        CustomFirst = 10000,
    };

    using HandlerPair = std::pair<HandlerType, int>;
    using VecHandlerPairs = std::vector<HandlerPair>;
    using MapObjectHandlers = std::map<void*, VecHandlerPairs>;

    static ScriptHandlerMgr* getInstance();
    static void destroyInstance();
    virtual ~ScriptHandlerMgr();

    // Replaces the object's handler of that type; a null object is ignored. Any engine
    // object is a key (a script's WebSocket is not a Ref).
    void registerScriptHandler(void* object, int handler, HandlerType type);
    // Releases the handler's function; the object's entry stays, even when empty.
    void unregisterScriptHandler(void* object, HandlerType type);
    // 0 when there is none.
    int findScriptHandler(void* object, HandlerType type);
    // Releases every function the object holds and erases its entry.
    void removeObjectAllHandlers(void* object);
    // Files `handler` under a fresh type (10000 for the first, else the last type + 1).
    HandlerType addCustomScriptHandler(void* object, int handler);

    const MapObjectHandlers& handlers() const { return _mapObjectHandlers; }

private:
    ScriptHandlerMgr() = default;
    MapObjectHandlers _mapObjectHandlers;
};

} // namespace tessera

// Registers the global class "ScriptHandlerMgr" for scripts; returns 0.
int tolua_script_handler_mgr_open(lua_State* L);
