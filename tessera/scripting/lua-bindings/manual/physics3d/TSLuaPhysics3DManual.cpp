// Hand-written script functions of the 3D physics: the rigid-body description and the
// ray-cast result as tables, shape factories over arrays, and the Lua collision callback.

#include "tessera/scripting/lua-bindings/manual/physics3d/TSLuaPhysics3DManual.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tessera/physics3d/TSPhysics3DComponent.h"
#include "tessera/physics3d/TSPhysics3DObject.h"
#include "tessera/physics3d/TSPhysics3DShape.h"
#include "tessera/physics3d/TSPhysics3DWorld.h"
#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {

using namespace luamanual;

namespace {

// Reads t[key] onto the stack; the caller pops it.
void physics3dField(lua_State* L, int table, const char* key) {
    // The key is pushed before the lookup, so table has to be an absolute index. A relative one
    // such as -1 would then mean the key just pushed, which is why callers pass lua_gettop(L) or a
    // fixed argument slot.
    lua_pushstring(L, key);
    lua_gettable(L, table);
}

// Exactly 16 numbers in stored order.
bool physics3dReadMatrix(lua_State* L, int index, Mat4* out) {
    // The length test rejects a table of 15 or 17 items before any element is read.
    if (!lua_istable(L, index) || lua_objlen(L, index) != 16) return false;
    // Elements go into a local matrix and are copied out only once all 16 are numbers, so a failed
    // read leaves *out as it was. Callers that ignore the result depend on this to keep their
    // previous value.
    Mat4 m;
    for (int i = 0; i < 16; ++i) {
        lua_rawgeti(L, index, i + 1);
        const bool number = lua_isnumber(L, -1) != 0;
        m.m[i] = static_cast<float>(lua_tonumber(L, -1));
        // Popping before the type test keeps the stack level on the failure return as well.
        lua_pop(L, 1);
        if (!number) return false;
    }
    *out = m;
    return true;
}

// Fails only when the value is not a table. A missing mass, localInertia or originalTransform
// leaves what the descriptor already held, while shape and disableSleep are assigned on every
// call. index must be absolute, because each field read pushes onto the stack.
bool physics3dReadDescription(lua_State* L, int index, RigidBodyDescriptor* out) {
    if (!lua_istable(L, index)) return false;
    physics3dField(L, index, "mass");
    // Only nil counts as absent. A value that cannot be converted to a number is stored as 0,
    // which is what lua_tonumber returns for it.
    if (!lua_isnil(L, -1)) out->mass = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    physics3dField(L, index, "localInertia");
    if (lua_istable(L, -1)) luaconv_read_vec3(L, lua_gettop(L), &out->localInertia);
    lua_pop(L, 1);
    physics3dField(L, index, "shape");
    out->shape = static_cast<Physics3DShape*>(objectAt(L, lua_gettop(L), "ts.Physics3DShape"));
    lua_pop(L, 1);
    physics3dField(L, index, "originalTransform");
    // The result is ignored on purpose of the optional field: anything but a 16-number table
    // leaves originalTransform unchanged.
    physics3dReadMatrix(L, lua_gettop(L), &out->originalTransform);
    lua_pop(L, 1);
    physics3dField(L, index, "disableSleep");
    // Lua truth rules apply, so the number 0 in this field counts as true; only nil and false give
    // false.
    out->disableSleep = !lua_isnil(L, -1) && lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return true;
}

// Pushes exactly one value in either case, so the create functions can return 1 without checking
// whether the factory gave them an object.
void physics3dPushRef(lua_State* L, Ref* object, const char* luaType) {
    if (object == nullptr) {
        lua_pushnil(L);
        return;
    }
    // The address of _luaID is passed, not its value, so the call can write to the object's own
    // field.
    toluafix_push_ref_object(L, static_cast<int>(object->_ID), &object->_luaID, object, luaType);
}

// Leaves one new table on the stack. In each group the key sits at -2 and the value at -1, so the
// table is at -3 when lua_rawset stores the pair and pops both.
void physics3dPushHitResult(lua_State* L, const RayHitResult& result) {
    lua_newtable(L);
    lua_pushstring(L, "hitPosition");
    luaconv_push_vec3(L, result.hitPosition);
    lua_rawset(L, -3);
    lua_pushstring(L, "hitNormal");
    luaconv_push_vec3(L, result.hitNormal);
    lua_rawset(L, -3);
    lua_pushstring(L, "hitObj");
    pushObject(L, result.hitObj, "ts.Physics3DObject");
    lua_rawset(L, -3);
}

// Leaves one new table on the stack, which becomes the single argument of the script callback.
void physics3dPushCollision(lua_State* L, const Physics3DCollisionInfo& info) {
    lua_newtable(L);
    lua_pushstring(L, "objA");
    pushObject(L, info.objA, "ts.Physics3DObject");
    lua_rawset(L, -3);
    lua_pushstring(L, "objB");
    pushObject(L, info.objB, "ts.Physics3DObject");
    lua_rawset(L, -3);
    // Without contact points the field is never set, so a script sees nil for collisionPointList
    // rather than an empty table.
    if (info.collisionPointList.empty()) return;
    lua_pushstring(L, "collisionPointList");
    lua_createtable(L, static_cast<int>(info.collisionPointList.size()), 0);
    int key = 1;
    for (const CollisionPoint3D& point : info.collisionPointList) {
        lua_newtable(L);
        // Pairs each script field name with the address of the matching vector, so one loop can
        // fill the table. The pointers refer to the current point and are used only within this
        // iteration.
        const std::pair<const char*, const Vec3*> fields[] = {
            {"localPositionOnA", &point.localPositionOnA}, {"worldPositionOnA", &point.worldPositionOnA},
            {"localPositionOnB", &point.localPositionOnB}, {"worldPositionOnB", &point.worldPositionOnB},
            {"worldNormalOnB", &point.worldNormalOnB}};
        for (const auto& field : fields) {
            lua_pushstring(L, field.first);
            luaconv_push_vec3(L, *field.second);
            lua_rawset(L, -3);
        }
        // The finished point table is on top and the list just below it at -2. Storing it pops the
        // point, so the list is on top again for the next round; keys run from 1 as Lua arrays
        // expect.
        lua_rawseti(L, -2, key++);
    }
    lua_rawset(L, -3);
}

// Script arguments start at stack slot 2: path, description table, then optional translation and
// rotation. Omitted ones reach the factory as all zeros.
int lua_tessera_physics3d_PhysicsSprite3D_create(lua_State* L) {
    const int count = argc(L);
    if (count < 2 || count > 4) return countError(L, "ts.PhysicsSprite3D:create", count, 2, "%s has wrong number of arguments: %d, was expecting %d\n ");
    std::string path;
    RigidBodyDescriptor description;
    Vec3 translation(0.0f, 0.0f, 0.0f);
    Quaternion rotation(0.0f, 0.0f, 0.0f, 0.0f);
    bool ok = luaconv_read_string(L, 2, &path) && physics3dReadDescription(L, 3, &description);
    // The slot is one above the argument number: the third argument is in slot 4 and the fourth in
    // slot 5. Each is read only if the count says it was passed, so an explicit nil goes through
    // the reader and is not treated as omitted.
    if (ok && count >= 3) ok = luaconv_read_vec3(L, 4, &translation);
    if (ok && count >= 4) ok = luaconv_read_quaternion(L, 5, &rotation);
    if (!ok) return invalidArguments(L, "lua_tessera_physics3d_PhysicsSprite3D_create");
    physics3dPushRef(L, PhysicsSprite3D::create(path, &description, translation, rotation), "ts.PhysicsSprite3D");
    return 1;
}

int lua_tessera_physics3d_Physics3DRigidBody_create(lua_State* L) {
    if (argc(L) != 1) return countError(L, "ts.Physics3DRigidBody:create", argc(L), 1, "%s has wrong number of arguments: %d, was expecting %d\n ");
    RigidBodyDescriptor description;
    if (!physics3dReadDescription(L, 2, &description)) {
        return invalidArguments(L, "lua_tessera_physics3d_Physics3DRigidBody_create");
    }
    physics3dPushRef(L, Physics3DRigidBody::create(&description), "ts.Physics3DRigidBody");
    return 1;
}

// With no arguments the component is created without a physics object. With one to three, the
// slots hold the object, the translation and the rotation, in that order.
int lua_tessera_physics3d_Physics3DComponent_create(lua_State* L) {
    const int count = argc(L);
    if (count == 0) {
        physics3dPushRef(L, Physics3DComponent::create(nullptr), "ts.Physics3DComponent");
        return 1;
    }
    if (count <= 3) {
        Physics3DObject* object = nullptr;
        Vec3 translation(0.0f, 0.0f, 0.0f);
        Quaternion rotation(0.0f, 0.0f, 0.0f, 0.0f);
        // An explicit nil is accepted and leaves object null, so a script can give a translation
        // without a physics object. Any other value must resolve to a non-null object.
        bool ok = lua_isnil(L, 2) || (object = static_cast<Physics3DObject*>(objectAt(L, 2, "ts.Physics3DObject"))) != nullptr;
        if (ok && count >= 2) ok = luaconv_read_vec3(L, 3, &translation);
        if (ok && count >= 3) ok = luaconv_read_quaternion(L, 4, &rotation);
        if (ok) {
            physics3dPushRef(L, Physics3DComponent::create(object, translation, rotation), "ts.Physics3DComponent");
            return 1;
        }
    }
    // Reached both for more than three arguments and for one to three arguments where one could
    // not be read.
    return countError(L, "ts.Physics3DComponent:create", count, 0, "%s has wrong number of arguments: %d, was expecting %d");
}

// A 1-based array of exactly `count` items read by `read`; false for any shortfall, so a
// count larger than the array is refused rather than read past its end.
template <typename T, typename Read>
bool physics3dReadArray(lua_State* L, int index, size_t count, std::vector<T>* out, Read read) {
    // A longer table is accepted and its extra items are ignored. Because the length is checked
    // before the resize, a huge count from a script cannot trigger an allocation larger than the
    // table justifies.
    if (!lua_istable(L, index) || lua_objlen(L, index) < count) return false;
    out->resize(count);
    for (size_t i = 0; i < count; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i + 1));
        // The reader gets the absolute slot of the item and the element to fill. When it fails,
        // *out is left partly filled, so callers must use the vector only after a true result.
        const bool ok = read(lua_gettop(L), &(*out)[i]);
        lua_pop(L, 1);
        if (!ok) return false;
    }
    return true;
}

// Takes a flat table of vertices and a triangle count, with three vertices for each triangle: 2
// triangles need at least 6 entries.
int lua_tessera_physics3d_Physics3DShape_createMesh(lua_State* L) {
    if (argc(L) != 2) return countError(L, "ts.Physics3DShape:createMesh", argc(L), 2, "%s has wrong number of arguments: %d, was expecting %d\n ");
    int32_t triangles = 0;
    std::vector<Vec3> vertices;
    // The count has to be read first, since && runs left to right and the array length is derived
    // from it. Widening to size_t before multiplying matters: 800,000,000 triangles give
    // 2,400,000,000 vertices, more than an int32_t holds.
    const bool ok = wholeNumberIn(L, 3, 0, INT32_MAX, &triangles) &&
                    physics3dReadArray(L, 2, static_cast<size_t>(triangles) * 3, &vertices,
                                       [L](int i, Vec3* v) { return lua_istable(L, i) && luaconv_read_vec3(L, i, v); });
    if (!ok) return invalidArguments(L, "lua_tessera_physics3d_Physics3DShape_createMesh");
    physics3dPushRef(L, Physics3DShape::createMesh(vertices.data(), triangles), "ts.Physics3DShape");
    return 1;
}

// Slots 2 to 9 hold width, length, heights, scale, minimum, maximum, the float flag and the flip
// flag; slot 10 may hold the diamond flag, which is false when left out.
int lua_tessera_physics3d_Physics3DShape_createHeightfield(lua_State* L) {
    const int count = argc(L);
    if (count != 8 && count != 9) return countError(L, "ts.Physics3DShape:createHeightfield", count, 8, "%s has wrong number of arguments: %d, was expecting %d\n ");
    int32_t width = 0;
    int32_t length = 0;
    float scale = 0.0f;
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    bool useFloat = false;
    bool flip = false;
    bool diamond = false;
    std::vector<float> heights;
    bool ok = wholeNumberIn(L, 2, 0, INT32_MAX, &width) && wholeNumberIn(L, 3, 0, INT32_MAX, &length) &&
              luaconv_read_float(L, 5, &scale) && luaconv_read_float(L, 6, &minHeight) &&
              luaconv_read_float(L, 7, &maxHeight) && luaconv_read_bool(L, 8, &useFloat) && luaconv_read_bool(L, 9, &flip);
    if (ok && count == 9) ok = luaconv_read_bool(L, 10, &diamond);
    // The heights in slot 4 are read last because their number is width times length, so a 3 by 2
    // field needs 6 entries.
    ok = ok && physics3dReadArray(L, 4, static_cast<size_t>(width) * static_cast<size_t>(length), &heights,
                                  [L](int i, float* h) {
                                      // lua_isnumber also accepts strings that convert to a
                                      // number, so "12" is a valid height.
                                      if (!lua_isnumber(L, i)) return false;
                                      *h = static_cast<float>(lua_tonumber(L, i));
                                      return true;
                                  });
    if (!ok) return invalidArguments(L, "lua_tessera_physics3d_Physics3DShape_createHeightfield");
    // Byte samples are the numbers narrowed to 0..255.
    std::vector<unsigned char> bytes;
    if (!useFloat) {
        bytes.reserve(heights.size());
        // Clamping comes before the cast because converting an out-of-range float to unsigned char
        // is undefined in C++. For example, -5 becomes 0, 300 becomes 255 and 12.7 is cut to 12.
        for (float h : heights) bytes.push_back(static_cast<unsigned char>(h < 0 ? 0 : (h > 255 ? 255 : h)));
    }
    // The factory receives an untyped pointer, so the buffer chosen here must agree with the
    // useFloat flag passed along with it. Both vectors live only until this function returns.
    const void* data = useFloat ? static_cast<const void*>(heights.data()) : static_cast<const void*>(bytes.data());
    physics3dPushRef(L, Physics3DShape::createHeightfield(width, length, data, scale, minHeight, maxHeight, useFloat, flip, diamond),
                     "ts.Physics3DShape");
    return 1;
}

// Expects a table of {shape, matrix} pairs. Entries that are not tables are skipped, and an
// argument that is not a table gives a compound of no shapes.
int lua_tessera_physics3d_Physics3DShape_createCompoundShape(lua_State* L) {
    if (argc(L) != 1) return countError(L, "ts.Physics3DShape:createCompoundShape", argc(L), 1, "%s has wrong number of arguments: %d, was expecting %d\n ");
    std::vector<std::pair<Physics3DShape*, Mat4>> shapes;
    if (lua_istable(L, 2)) {
        // Both values are declared outside the loop and carry over from one entry to the next. The
        // transform starts as identity and changes only when an entry supplies a readable matrix.
        Physics3DShape* shape = nullptr;
        Mat4 transform = Mat4::IDENTITY;
        const int n = static_cast<int>(lua_objlen(L, 2));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 2, i);
            const int item = lua_gettop(L);
            if (lua_istable(L, item)) {
                lua_rawgeti(L, item, 1);
                // An explicit nil clears the shape, whereas a value that does not resolve to a
                // shape keeps the one from the previous entry.
                if (lua_isnil(L, -1)) {
                    shape = nullptr;
                } else if (auto* found = static_cast<Physics3DShape*>(objectAt(L, lua_gettop(L), "ts.Physics3DShape"))) {
                    shape = found;
                }
                lua_pop(L, 1);
                lua_rawgeti(L, item, 2);
                physics3dReadMatrix(L, lua_gettop(L), &transform);
                lua_pop(L, 1);
                shapes.emplace_back(shape, transform);
            }
            lua_pop(L, 1);
        }
    }
    physics3dPushRef(L, Physics3DShape::createCompoundShape(shapes), "ts.Physics3DShape");
    return 1;
}

// Takes start, end and a third argument that may be a table of initial result values. Returns two
// values: whether something was hit, and a new result table.
int lua_tessera_physics3d_Physics3DWorld_rayCast(lua_State* L) {
    auto* world = self<Physics3DWorld>(L, "ts.Physics3DWorld", "lua_tessera_physics3d_Physics3DWorld_rayCast");
    if (argc(L) != 3) return countError(L, "ts.Physics3DWorld:rayCast", argc(L), 3, kCountErrorBlank);
    Vec3 start;
    Vec3 end;
    if (!luaconv_read_vec3(L, 2, &start) || !luaconv_read_vec3(L, 3, &end)) {
        return invalidArguments(L, "lua_tessera_physics3d_Physics3DWorld_rayCast");
    }
    RayHitResult result;
    // Fields of the passed table seed the result, so whatever the world's ray cast does not write
    // comes back as the script gave it. The passed table itself is not modified.
    if (lua_istable(L, 4)) {
        physics3dField(L, 4, "hitPosition");
        if (lua_istable(L, -1)) luaconv_read_vec3(L, lua_gettop(L), &result.hitPosition);
        lua_pop(L, 1);
        physics3dField(L, 4, "hitNormal");
        if (lua_istable(L, -1)) luaconv_read_vec3(L, lua_gettop(L), &result.hitNormal);
        lua_pop(L, 1);
        physics3dField(L, 4, "hitObj");
        result.hitObj = static_cast<Physics3DObject*>(objectAt(L, lua_gettop(L), "ts.Physics3DObject"));
        lua_pop(L, 1);
    }
    const bool hit = world->rayCast(start, end, &result);
    lua_pushboolean(L, hit);
    // The table is pushed on a miss too, so scripts must test the boolean before relying on the
    // hit fields.
    physics3dPushHitResult(L, result);
    return 2;
}

// Stores the script function as an integer handler and installs a C++ callback that builds a
// collision table and calls that handler.
int lua_tessera_physics3d_Physics3DObject_setCollisionCallback(lua_State* L) {
    auto* object = self<Physics3DObject>(L, "ts.Physics3DObject", "lua_tessera_physics3d_Physics3DObject_setCollisionCallback");
    if (argc(L) != 1) return countError(L, "ts.Physics3DObject:setCollisionCallback", argc(L), 1, kCountErrorBlank);
    const int handler = storeFunction(L, 2);
    // L and handler are captured by value because the callback runs after this function has
    // returned. The table is pushed on L while the call goes through the engine's stack, so the
    // code relies on both using the same Lua stack. The 1 is the number of arguments pushed.
    object->setCollisionCallback([L, handler](const Physics3DCollisionInfo& info) {
        physics3dPushCollision(L, info);
        LuaEngine::getInstance()->getLuaStack()->executeHandler(handler, 1);
    });
    // Records the handler under the object, which links the stored script function to the object
    // it was set on.
    ScriptHandlerMgr::getInstance()->addCustomScriptHandler(object, handler);
    return 0;
}

// Each of these tables must end with the {nullptr, nullptr} pair, the usual luaL_Reg end mark; new
// functions go before it.
const luaL_Reg kPhysics3DSpriteFunctions[] = {{"create", lua_tessera_physics3d_PhysicsSprite3D_create}, {nullptr, nullptr}};
const luaL_Reg kPhysics3DBodyFunctions[] = {{"create", lua_tessera_physics3d_Physics3DRigidBody_create}, {nullptr, nullptr}};
const luaL_Reg kPhysics3DComponentFunctions[] = {{"create", lua_tessera_physics3d_Physics3DComponent_create},
                                                 {nullptr, nullptr}};
const luaL_Reg kPhysics3DShapeFunctions[] = {
    {"createMesh", lua_tessera_physics3d_Physics3DShape_createMesh},
    {"createHeightfield", lua_tessera_physics3d_Physics3DShape_createHeightfield},
    {"createCompoundShape", lua_tessera_physics3d_Physics3DShape_createCompoundShape},
    {nullptr, nullptr}};
const luaL_Reg kPhysics3DWorldFunctions[] = {{"rayCast", lua_tessera_physics3d_Physics3DWorld_rayCast}, {nullptr, nullptr}};
const luaL_Reg kPhysics3DObjectFunctions[] = {
    {"setCollisionCallback", lua_tessera_physics3d_Physics3DObject_setCollisionCallback}, {nullptr, nullptr}};

} // namespace

// The type names here must match those used when objects are pushed or checked above, or scripts
// will not find the functions on those objects. Returns 0 for a null state and 1 otherwise.
int register_physics3d_manual_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    addFunctions(L, "ts.PhysicsSprite3D", kPhysics3DSpriteFunctions);
    addFunctions(L, "ts.Physics3DRigidBody", kPhysics3DBodyFunctions);
    addFunctions(L, "ts.Physics3DComponent", kPhysics3DComponentFunctions);
    addFunctions(L, "ts.Physics3DShape", kPhysics3DShapeFunctions);
    addFunctions(L, "ts.Physics3DWorld", kPhysics3DWorldFunctions);
    addFunctions(L, "ts.Physics3DObject", kPhysics3DObjectFunctions);
    return 1;
}

int open_physics3d_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The generated bindings are registered first and the hand-written functions are then
        // added under their class names; keep this order.
        register_all_tessera_physics3d(L);
        register_physics3d_manual_bindings(L);
    }
    // Removes the _G value pushed above, whether or not it was a table.
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
