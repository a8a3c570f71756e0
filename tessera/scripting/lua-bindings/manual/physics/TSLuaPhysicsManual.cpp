// Hand-written Lua functions of the 2D physics classes: creation from point arrays, the
// points of shapes, a body's joints, the world's scene and its queries with a Lua callback,
// the contact listener's handlers (handler types 53 to 56), the debug-draw constants and
// the global "PHYSICS_INFINITY"; also a scene's world and a node's body, which the core
// classes cannot hand out themselves.

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"
#include "tessera/physics/TSPhysicsBody.h"
#include "tessera/physics/TSPhysicsContact.h"
#include "tessera/physics/TSPhysicsJoint.h"
#include "tessera/physics/TSPhysicsShape.h"
#include "tessera/physics/TSPhysicsWorld.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/physics/TSLuaPhysicsConversions.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

using namespace tessera;
using namespace tessera::luamanual;

namespace {

// The creation and point functions report a wrong count with the blank after the newline.
constexpr const char* kPhysicsCountError = "%s has wrong number of arguments: %d, was expecting %d\n ";

using PhysicsPoints = std::unique_ptr<Vec2[]>;

// The point array at `index`; false (with the two log lines) when it cannot be read.
bool physicsReadPoints(lua_State* L, int index, PhysicsPoints* points, int* count, const char* function, int line) {
    // The reader hands over an array that the caller owns. It goes into the unique_ptr only after
    // success, and is then released with delete[] on every way out of the calling function.
    Vec2* raw = nullptr;
    *count = 0;
    if (!luaconv_read_vec2_array(L, index, &raw, count, function)) {
        log("lua: ERROR: File %s: Line: %d, Function: %s", __FILE__, line, function);
        log("Invalid Native Object");
        return false;
    }
    points->reset(raw);
    return true;
}

// The Lua type of a plain object's dynamic class, `fallback` when none is registered.
const char* physicsPlainTypeName(const std::type_info& type, const char* fallback) {
    // Some compilers put a '*' before the names of certain types. It is skipped so that the lookup
    // key is the bare name.
    const char* name = type.name();
    if (name[0] == '*') ++name;
    auto found = luaTypeNameByNativeType.find(name);
    return found != luaTypeNameByNativeType.end() ? found->second.c_str() : fallback;
}

// Calls the handler with the `args` values on top of the stack, which it pops; the rest of
// the caller's stack stays. The handler's first result as LuaStack converts it.
int physicsCallHandler(lua_State* L, int handler, int args) {
    // Zero is also the answer when the handler id no longer leads to a function. The arguments are
    // popped in that case too, so the caller's stack is the same height either way.
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    if (!stack->pushHandlerFunction(handler)) {
        lua_pop(L, args);
        return 0;
    }
    // The function was pushed above its arguments, but a Lua call needs it below them. With 2
    // arguments the stack world, info, function becomes function, world, info, because the insert
    // goes to index -3.
    lua_insert(L, -(args + 1));
    return stack->executeFunction(args);
}

// ---- bodies ----------------------------------------------------------------------------------

// The optional material (slot 3) and the offset or border (slot 4) of a creation function.
template <typename Extra>
bool physicsCreationExtras(lua_State* L, int count, ShapeMaterial* material, Extra* extra, const char* function);

// Slots run one ahead of the count, as slot 1 holds the class: a count of 2 means slot 3 is
// filled, a count of 3 means slot 4 is too. Arguments not given leave the caller's defaults in
// place. A nil material is not skipped; it is no table, so the read fails and nothing is created.
template <>
bool physicsCreationExtras<Vec2>(lua_State* L, int count, ShapeMaterial* material, Vec2* offset, const char* function) {
    if (count >= 2 && !luaconv_read_physics_material(L, 3, material, function)) return false;
    return count < 3 || luaconv_read_vec2(L, 4, offset, function);
}

// The same slot rules as the offset version, with a number in slot 4. Which version runs follows
// from the type of the default value that the creation function passes.
template <>
bool physicsCreationExtras<float>(lua_State* L, int count, ShapeMaterial* material, float* border, const char* function) {
    if (count >= 2 && !luaconv_read_physics_material(L, 3, material, function)) return false;
    return count < 3 || luaconv_read_float(L, 4, border, function);
}

// Class functions that make an object from (points [, material [, offset or border]]).
template <typename Extra, typename Make>
int physicsCreateFromPoints(lua_State* L, const char* name, const char* luaType, const ShapeMaterial& defaultMaterial,
                     Extra defaultExtra, Make make) {
    // The common path of the creation functions: count check, points, defaults, optional
    // arguments, then `make`. The class itself is in slot 1, so the points are expected in slot 2.
    // When an argument cannot be read, the script gets no result at all.
    const int count = argc(L);
    if (count < 1 || count > 3) return countError(L, name, count, 2, kPhysicsCountError);
    PhysicsPoints points;
    int n = 0;
    if (!physicsReadPoints(L, 2, &points, &n, name, __LINE__)) return 0;
    // The defaults are copied first and then overwritten by what the script gave. With points and
    // a material only, the extra stays at its default.
    ShapeMaterial material = defaultMaterial;
    Extra extra = defaultExtra;
    if (!physicsCreationExtras(L, count, &material, &extra, name)) return 0;
    // The point array is freed when this function returns, so `make` may use the pointer during
    // the call but must not leave it with the new object.
    pushObject(L, make(points.get(), n, material, extra), luaType);
    return 1;
}

// Vec2::ZERO as the default makes the fourth slot an offset vector, so a body made from points
// alone is not shifted.
int physicsBodyCreatePolygon(lua_State* L) {
    return physicsCreateFromPoints(L, "createPolygon", "ts.PhysicsBody", PHYSICSBODY_MATERIAL_DEFAULT, Vec2::ZERO,
                            [](const Vec2* p, int n, const ShapeMaterial& m, const Vec2& offset) {
                                return PhysicsBody::createPolygon(p, n, m, offset);
                            });
}

// The float default makes the fourth slot a border width, which is 1 when the script leaves it
// out.
int physicsBodyCreateEdgePolygon(lua_State* L) {
    return physicsCreateFromPoints(L, "createEdgePolygon", "ts.PhysicsBody", PHYSICSBODY_MATERIAL_DEFAULT, 1.0f,
                            [](const Vec2* p, int n, const ShapeMaterial& m, float border) {
                                return PhysicsBody::createEdgePolygon(p, n, m, border);
                            });
}

// Takes the same arguments as the edge polygon, and differs only in the factory called.
int physicsBodyCreateEdgeChain(lua_State* L) {
    return physicsCreateFromPoints(L, "createEdgeChain", "ts.PhysicsBody", PHYSICSBODY_MATERIAL_DEFAULT, 1.0f,
                            [](const Vec2* p, int n, const ShapeMaterial& m, float border) {
                                return PhysicsBody::createEdgeChain(p, n, m, border);
                            });
}

int physicsBodyGetJoints(lua_State* L) {
    auto* body = self<PhysicsBody>(L, "ts.PhysicsBody", "lua_ts_PhysicsBody_getJoints");
    const int count = argc(L);
    if (count != 0) return countError(L, "getJoints", count, 0, kCountErrorBlank);
    lua_newtable(L);
    int key = 1;
    // The key advances only for a joint that is pushed, so the Lua list has no holes: joints A,
    // null, B become {A, B} with keys 1 and 2. A body without joints gives an empty table, not
    // nil.
    for (PhysicsJoint* joint : body->getJoints()) {
        if (joint == nullptr) continue;
        // typeid of the dereferenced joint yields its dynamic class, so a script gets the specific
        // joint type when one is registered. The null check above must come first, as typeid on a
        // null dereference throws.
        luaconv_push_plain_object(L, joint, physicsPlainTypeName(typeid(*joint), "ts.PhysicsJoint"));
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

// ---- shapes ----------------------------------------------------------------------------------

int physicsShapeRecenterPoints(lua_State* L) {
    const int count = argc(L);
    if (count < 1 || count > 2) return countError(L, "recenterPoints", count, 2, kPhysicsCountError);
    PhysicsPoints points;
    int n = 0;
    if (!physicsReadPoints(L, 2, &points, &n, "recenterPoints", __LINE__)) return 0;
    // Without a second argument the points are centred on the origin.
    Vec2 center = Vec2::ZERO;
    if (count == 2 && !luaconv_read_vec2(L, 3, &center, "recenterPoints")) return 0;
    // The native array is changed in place and then pushed as a new table. The table the script
    // passed in keeps its old points, so the script must use the result.
    PhysicsShape::recenterPoints(points.get(), n, center);
    luaconv_push_vec2_array(L, points.get(), n);
    return 1;
}

// Like the other point functions of the class, it works on a temporary array and needs no shape
// object.
int physicsShapeGetPolyonCenter(lua_State* L) {
    const int count = argc(L);
    if (count != 1) return countError(L, "getPolyonCenter", count, 1, kPhysicsCountError);
    PhysicsPoints points;
    int n = 0;
    if (!physicsReadPoints(L, 2, &points, &n, "getPolyonCenter", __LINE__)) return 0;
    luaconv_push_vec2(L, PhysicsShape::getPolyonCenter(points.get(), n));
    return 1;
}

// Uses the shape default material, where the body function of the same form uses the body default.
// An omitted offset is zero.
int physicsPolygonCreate(lua_State* L) {
    return physicsCreateFromPoints(L, "create", "ts.PhysicsShapePolygon", PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2::ZERO,
                            [](const Vec2* p, int n, const ShapeMaterial& m, const Vec2& offset) {
                                return PhysicsShapePolygon::create(p, n, m, offset);
                            });
}

// The name "create" appears only in log and error text; the Lua type given here decides what the
// script sees the new object as.
int physicsEdgePolygonCreate(lua_State* L) {
    return physicsCreateFromPoints(L, "create", "ts.PhysicsShapeEdgePolygon", PHYSICSSHAPE_MATERIAL_DEFAULT, 1.0f,
                            [](const Vec2* p, int n, const ShapeMaterial& m, float border) {
                                return PhysicsShapeEdgePolygon::create(p, n, m, border);
                            });
}

int physicsEdgeChainCreate(lua_State* L) {
    return physicsCreateFromPoints(L, "create", "ts.PhysicsShapeEdgeChain", PHYSICSSHAPE_MATERIAL_DEFAULT, 1.0f,
                            [](const Vec2* p, int n, const ShapeMaterial& m, float border) {
                                return PhysicsShapeEdgeChain::create(p, n, m, border);
                            });
}

// The result is passed on as the shape class computes it, with no change of sign or scale here.
int physicsPolygonCalculateArea(lua_State* L) {
    const int count = argc(L);
    if (count != 1) return countError(L, "calculateArea", count, 1, kPhysicsCountError);
    PhysicsPoints points;
    int n = 0;
    if (!physicsReadPoints(L, 2, &points, &n, "calculateArea", __LINE__)) return 0;
    lua_pushnumber(L, PhysicsShapePolygon::calculateArea(points.get(), n));
    return 1;
}

int physicsPolygonCalculateMoment(lua_State* L) {
    const int count = argc(L);
    if (count != 2) return countError(L, "calculateMoment", count, 2, kPhysicsCountError);
    float mass = 0.0f;
    luaconv_read_float(L, 2, &mass, "calculateMoment");
    PhysicsPoints points;
    int n = 0;
    // The mass takes slot 2, so the points move up to slot 3, unlike in the other point functions.
    if (!physicsReadPoints(L, 3, &points, &n, "calculateMoment", __LINE__)) return 0;
    lua_pushnumber(L, PhysicsShapePolygon::calculateMoment(mass, points.get(), n));
    return 1;
}

// getPoints of each shape class: a zeroed array of the reported count, filled by the shape.
template <typename Shape>
int physicsShapeGetPoints(lua_State* L, const char* luaType, const char* bindingName) {
    auto* shape = self<Shape>(L, luaType, bindingName);
    const int count = argc(L);
    if (count != 0) return countError(L, "getPoints", count, 0, kCountErrorBlank);
    const int n = shape->getPointsCount();
    // At least one element is allocated, so the shape gets a usable pointer even when it reports
    // no points. The push below still uses `n`, so a count of 0 is not turned into one zero point.
    PhysicsPoints points(new Vec2[n > 0 ? n : 1]());
    shape->getPoints(points.get());
    luaconv_push_vec2_array(L, points.get(), n);
    return 1;
}

// Serves the box class as well as the polygon class, which relies on a box being a polygon in both
// the C++ and the Lua class tree.
int physicsPolygonGetPoints(lua_State* L) {
    return physicsShapeGetPoints<PhysicsShapePolygon>(L, "ts.PhysicsShapePolygon", "lua_ts_PhysicsShapePolygon_getPoints");
}

// Shared in the same way by the edge box and the edge polygon.
int physicsEdgePolygonGetPoints(lua_State* L) {
    return physicsShapeGetPoints<PhysicsShapeEdgePolygon>(L, "ts.PhysicsShapeEdgePolygon",
                                                   "lua_ts_PhysicsShapeEdgePolygon_getPoints");
}

int physicsEdgeChainGetPoints(lua_State* L) {
    return physicsShapeGetPoints<PhysicsShapeEdgeChain>(L, "ts.PhysicsShapeEdgeChain",
                                                 "lua_ts_PhysicsShapeEdgeChain_getPoints");
}

// ---- world -----------------------------------------------------------------------------------

int physicsWorldGetScene(lua_State* L) {
    auto* world = self<PhysicsWorld>(L, "ts.PhysicsWorld", "lua_ts_PhysicsWorld_getScene");
    const int count = argc(L);
    if (count != 0) return countError(L, "getScene", count, 0, kCountErrorBlank);
    // getScene gives a reference, so its address is taken and no nil case arises, unlike for a
    // scene's world.
    pushObject(L, &world->getScene(), "ts.Scene");
    return 1;
}

// The world goes out as a plain object rather than through pushObject, under the Lua type
// registered for its dynamic class. Query callbacks and the scene's getter both come through here,
// so a world looks the same to scripts from either side.
void physicsPushWorld(lua_State* L, PhysicsWorld& world) {
    luaconv_push_plain_object(L, &world, physicsPlainTypeName(typeid(world), "ts.PhysicsWorld"));
}

// The query functions share this: the handler id lives for the query only, also when an
// argument does not convert.
template <typename Query>
int physicsRunQuery(lua_State* L, const char* name, int expected, Query query) {
    // `query` reads its own arguments from slot 3 on and returns false if one does not convert.
    // The count is checked before the function is stored, so a wrong count leaves no handler id
    // behind.
    auto* world = self<PhysicsWorld>(L, "ts.PhysicsWorld", name);
    const int count = argc(L);
    if (count != expected) return countError(L, name, count, expected, kCountErrorBlank);
    const int handler = storeFunction(L, 2);
    const bool ran = query(world, handler);
    // The id is removed as soon as `query` returns, so the world must make all its callbacks
    // during the call. A callback kept for later would hold a dead id.
    toluafix_remove_function(L, handler);
    if (!ran) return 0;
    // Cutting the stack to slot 1 leaves the world itself as the result, so calls can be chained.
    // A failed conversion returns nothing instead.
    lua_settop(L, 1);
    return 1;
}

int physicsWorldRayCast(lua_State* L) {
    // The 3 arguments are the function in slot 2, the start in slot 3 and the end in slot 4. Both
    // points are read before the world is asked, so a bad one means that the handler is never
    // called.
    return physicsRunQuery(L, "rayCast", 3, [L](PhysicsWorld* world, int handler) {
        Vec2 start;
        Vec2 end;
        if (!luaconv_read_vec2(L, 3, &start, "rayCast") || !luaconv_read_vec2(L, 4, &end, "rayCast")) return false;
        world->rayCast(
            [L, handler](PhysicsWorld& w, const PhysicsRayCastInfo& info, void*) {
                // The push order is the order of the handler's parameters: world first, then the
                // report table. Both are consumed by the call, so many hits do not pile up on the
                // stack.
                physicsPushWorld(L, w);
                luaconv_push_ray_cast_info(L, info);
                // The world expects a bool, so any nonzero result counts as true. A handler that
                // cannot be found gives 0 and therefore false.
                return physicsCallHandler(L, handler, 2) != 0;
            },
            start, end, nullptr);
        return true;
    });
}

// The common callback body of the rectangle and point queries. It pushes two values and must tell
// physicsCallHandler exactly 2, or the function would be inserted at the wrong depth.
bool physicsCallShapeHandler(lua_State* L, int handler, PhysicsWorld& world, PhysicsShape& shape) {
    physicsPushWorld(L, world);
    pushObject(L, &shape, "ts.PhysicsShape");
    return physicsCallHandler(L, handler, 2) != 0;
}

int physicsWorldQueryRect(lua_State* L) {
    return physicsRunQuery(L, "queryRect", 2, [L](PhysicsWorld* world, int handler) {
        Rect rect;
        // Slot 2 holds the handler function, so the rectangle is in slot 3. Returning false still
        // lets physicsRunQuery remove the handler.
        if (!luaconv_read_rect(L, 3, &rect, "queryRect")) return false;
        world->queryRect([L, handler](PhysicsWorld& w, PhysicsShape& s, void*) {
            return physicsCallShapeHandler(L, handler, w, s);
        }, rect, nullptr);
        return true;
    });
}

int physicsWorldQueryPoint(lua_State* L) {
    return physicsRunQuery(L, "queryPoint", 2, [L](PhysicsWorld* world, int handler) {
        Vec2 point;
        if (!luaconv_read_vec2(L, 3, &point, "queryPoint")) return false;
        // The native user-data parameter is unused and passed as null; the lambda carries the
        // state and the handler id instead.
        world->queryPoint([L, handler](PhysicsWorld& w, PhysicsShape& s, void*) {
            return physicsCallShapeHandler(L, handler, w, s);
        }, point, nullptr);
        return true;
    });
}

void physicsAddDebugDrawConstants(lua_State* L) {
    const struct {
        const char* name;
        int value;
    } constants[] = {
        {"DEBUGDRAW_NONE", PhysicsWorld::DEBUGDRAW_NONE},       {"DEBUGDRAW_SHAPE", PhysicsWorld::DEBUGDRAW_SHAPE},
        {"DEBUGDRAW_JOINT", PhysicsWorld::DEBUGDRAW_JOINT},     {"DEBUGDRAW_CONTACT", PhysicsWorld::DEBUGDRAW_CONTACT},
        {"DEBUGDRAW_ALL", PhysicsWorld::DEBUGDRAW_ALL},
    };
    // Needs the class table on top of the stack. Each round pushes a name and a value, which puts
    // the table at -3, and the raw set pops both without running a metamethod.
    for (const auto& constant : constants) {
        lua_pushstring(L, constant.name);
        lua_pushnumber(L, constant.value);
        lua_rawset(L, -3);
    }
}

// ---- contact listener ------------------------------------------------------------------------

lua_State* physicsHostState() { return LuaEngine::getInstance()->getLuaStack()->getLuaState(); }

// Pushes the contact under its dynamic class's Lua type, for both kinds of contact callback.
void physicsPushContact(lua_State* L, PhysicsContact& contact) {
    luaconv_push_plain_object(L, &contact, physicsPlainTypeName(typeid(contact), "ts.PhysicsContact"));
}

// A solve record lives for one callback: its userdata is cut loose right after.
template <typename Solve>
int physicsCallWithSolve(int handler, PhysicsContact& contact, Solve& solve, const char* solveType) {
    // The listener callbacks keep only a handler id, so the state is fetched from the engine on
    // each call. They run outside the Lua call that registered them.
    lua_State* L = physicsHostState();
    const int top = lua_gettop(L);
    physicsPushContact(L, contact);
    luaconv_push_plain_object(L, &solve, solveType);
    const int result = physicsCallHandler(L, handler, 2);
    // This must follow the call, because the handler still needs the record, and come before the
    // return, because the record may be gone afterwards. A script must copy the values it wants to
    // keep.
    luaconv_forget_plain_object(L, &solve);
    // Restores the height saved on entry. There is no surrounding Lua call to clear leftovers
    // here, so anything left would add up from contact to contact.
    lua_settop(L, top);
    return result;
}

// The variant without a solve record, for begin and separate. It pushes one value, hence the 1
// passed on, and restores the stack in the same way.
int physicsCallWithContact(int handler, PhysicsContact& contact) {
    lua_State* L = physicsHostState();
    const int top = lua_gettop(L);
    physicsPushContact(L, contact);
    const int result = physicsCallHandler(L, handler, 1);
    lua_settop(L, top);
    return result;
}

// Each type fills its own callback field of the listener, so several types can be registered side
// by side. Registering the same type again replaces the earlier callback in that field.
void physicsAttachContactCallback(EventListenerPhysicsContact* listener, int type, int handler) {
    using HandlerType = ScriptHandlerMgr::HandlerType;
    switch (static_cast<HandlerType>(type)) {
    case HandlerType::PhysicsContactBegin:
        // The handler's number becomes the bool that the listener returns: 0 is false, any other
        // value true. A handler id that leads to no function also gives false.
        listener->onContactBegin = [handler](PhysicsContact& c) { return physicsCallWithContact(handler, c) != 0; };
        break;
    case HandlerType::PhysicsContactPreSolve:
        listener->onContactPreSolve = [handler](PhysicsContact& c, PhysicsContactPreSolve& solve) {
            return physicsCallWithSolve(handler, c, solve, "ts.PhysicsContactPreSolve") != 0;
        };
        break;
    case HandlerType::PhysicsContactPostSolve:
        listener->onContactPostSolve = [handler](PhysicsContact& c, const PhysicsContactPostSolve& solve) {
            // The record arrives const, but the shared helper takes a mutable reference for both
            // solve types. The cast bridges that, and the handler's result is dropped as this
            // callback returns nothing.
            auto& record = const_cast<PhysicsContactPostSolve&>(solve);
            physicsCallWithSolve(handler, c, record, "ts.PhysicsContactPostSolve");
        };
        break;
    case HandlerType::PhysicsContactSeparate:
        listener->onContactSeparate = [handler](PhysicsContact& c) { physicsCallWithContact(handler, c); };
        break;
    default: break;
    }
}

int physicsListenerRegisterScriptHandler(lua_State* L) {
    auto* listener = self<EventListenerPhysicsContact>(L, "ts.EventListenerPhysicsContact",
                                                       "tolua_tessera_EventListenerPhysicsContact_registerScriptHandler");
    const int count = argc(L);
    if (count != 2) {
        // luaL_error does not return to this function; it unwinds to the nearest protected call.
        // It comes before the function is stored, so there is no id to release.
        return luaL_error(L, "'registerScriptHandler' has wrong number of arguments: %d, was expecting %d\n", count,
                          2);
    }
    const int handler = storeFunction(L, 2);
    // lua_tonumber gives a double, which is brought into the int range before the comparison. A
    // type that is not a number reads as 0 and is turned away below.
    const int type = utils::clampToInt(lua_tonumber(L, 3));
    using HandlerType = ScriptHandlerMgr::HandlerType;
    // The comparison relies on the four contact types being consecutive, 53 to 56. A type of 40 is
    // below 53, so the stored function is removed and the listener stays as it was.
    if (type < static_cast<int>(HandlerType::PhysicsContactBegin) ||
        type > static_cast<int>(HandlerType::PhysicsContactSeparate)) {
        // Nothing keeps a function of another type: let it go.
        toluafix_remove_function(L, handler);
        return 0;
    }
    // The manager files the id under the listener, and the callback then captures the same id.
    // Both steps are needed: the first records whose handler it is, the second makes contacts
    // reach it.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, handler, static_cast<HandlerType>(type));
    physicsAttachContactCallback(listener, type, handler);
    return 0;
}

// ---- the scene's world and the node's body ---------------------------------------------------

int physicsSceneGetPhysicsWorld(lua_State* L) {
    auto* scene = self<Scene>(L, "ts.Scene", "lua_ts_Scene_getPhysicsWorld");
    const int count = argc(L);
    if (count != 0) return countError(L, "ts.Scene:getPhysicsWorld", count, 0, kCountErrorBlank);
    PhysicsWorld* world = scene->getPhysicsWorld();
    // physicsPushWorld takes a reference, so a scene without a world must be caught here; the
    // script then gets nil.
    if (world == nullptr) {
        lua_pushnil(L);
    } else {
        physicsPushWorld(L, *world);
    }
    return 1;
}

int physicsNodeGetPhysicsBody(lua_State* L) {
    auto* node = self<Node>(L, "ts.Node", "lua_ts_Node_getPhysicsBody");
    const int count = argc(L);
    if (count != 0) return countError(L, "ts.Node:getPhysicsBody", count, 0, kCountErrorBlank);
    // A body goes through pushObject, while the world above is pushed as a plain object.
    pushObject(L, node->getPhysicsBody(), "ts.PhysicsBody");
    return 1;
}

// Each list ends with a null pair, which marks its end; new entries belong before it.
const luaL_Reg kPhysicsBodyFunctions[] = {
    {"getJoints", physicsBodyGetJoints},
    {"createPolygon", physicsBodyCreatePolygon},
    {"createEdgeChain", physicsBodyCreateEdgeChain},
    {"createEdgePolygon", physicsBodyCreateEdgePolygon},
    {nullptr, nullptr},
};
const luaL_Reg kPhysicsShapeFunctions[] = {
    {"recenterPoints", physicsShapeRecenterPoints},
    {"getPolyonCenter", physicsShapeGetPolyonCenter},
    {nullptr, nullptr},
};
// The box lists offer only getPoints by hand and reuse the polygon functions.
const luaL_Reg kPhysicsBoxFunctions[] = {{"getPoints", physicsPolygonGetPoints}, {nullptr, nullptr}};
const luaL_Reg kPhysicsEdgeBoxFunctions[] = {{"getPoints", physicsEdgePolygonGetPoints}, {nullptr, nullptr}};
const luaL_Reg kPhysicsPolygonFunctions[] = {
    {"getPoints", physicsPolygonGetPoints},
    {"create", physicsPolygonCreate},
    {"calculateArea", physicsPolygonCalculateArea},
    {"calculateMoment", physicsPolygonCalculateMoment},
    {nullptr, nullptr},
};
const luaL_Reg kPhysicsEdgePolygonFunctions[] = {
    {"getPoints", physicsEdgePolygonGetPoints},
    {"create", physicsEdgePolygonCreate},
    {nullptr, nullptr},
};
const luaL_Reg kPhysicsEdgeChainFunctions[] = {
    {"getPoints", physicsEdgeChainGetPoints},
    {"create", physicsEdgeChainCreate},
    {nullptr, nullptr},
};
const luaL_Reg kPhysicsWorldFunctions[] = {
    {"getScene", physicsWorldGetScene},
    {"queryPoint", physicsWorldQueryPoint},
    {"queryRect", physicsWorldQueryRect},
    {"rayCast", physicsWorldRayCast},
    {nullptr, nullptr},
};
const luaL_Reg kPhysicsListenerFunctions[] = {{"registerScriptHandler", physicsListenerRegisterScriptHandler}, {nullptr, nullptr}};
const luaL_Reg kPhysicsSceneFunctions[] = {{"getPhysicsWorld", physicsSceneGetPhysicsWorld}, {nullptr, nullptr}};
const luaL_Reg kPhysicsNodeFunctions[] = {{"getPhysicsBody", physicsNodeGetPhysicsBody}, {nullptr, nullptr}};

} // namespace

namespace tessera {

// The class tables must already exist when this runs. Each addFunctions call has to leave the
// stack as it found it, because the caller's table is expected on top again at the end.
int register_physics_manual_bindings(lua_State* L) {
    addFunctions(L, "ts.PhysicsBody", kPhysicsBodyFunctions);
    addFunctions(L, "ts.PhysicsShape", kPhysicsShapeFunctions);
    addFunctions(L, "ts.PhysicsShapeBox", kPhysicsBoxFunctions);
    addFunctions(L, "ts.PhysicsShapeEdgeBox", kPhysicsEdgeBoxFunctions);
    addFunctions(L, "ts.PhysicsShapePolygon", kPhysicsPolygonFunctions);
    addFunctions(L, "ts.PhysicsShapeEdgePolygon", kPhysicsEdgePolygonFunctions);
    addFunctions(L, "ts.PhysicsShapeEdgeChain", kPhysicsEdgeChainFunctions);
    addFunctions(L, "ts.PhysicsWorld", kPhysicsWorldFunctions);
    // The class table is looked up by its type name in the registry, not in the global table. When
    // the class is missing the lookup gives nil, and the constants are skipped.
    lua_pushstring(L, "ts.PhysicsWorld");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) physicsAddDebugDrawConstants(L);
    // Removes the class table or the nil. Without it the last check would see this value instead
    // of the caller's table, and PHYSICS_INFINITY would land in the wrong place.
    lua_pop(L, 1);
    addFunctions(L, "ts.EventListenerPhysicsContact", kPhysicsListenerFunctions);
    addFunctions(L, "ts.Scene", kPhysicsSceneFunctions);
    addFunctions(L, "ts.Node", kPhysicsNodeFunctions);
    // HUGE_VAL is positive infinity on IEEE platforms. The constant is set only if the caller
    // really left a table on top of the stack.
    if (lua_istable(L, -1)) tolua_constant(L, "PHYSICS_INFINITY", HUGE_VAL);
    return 1;
}

} // namespace tessera
