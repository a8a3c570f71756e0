-- 3D physics objects made by new() alone have no Bullet object behind them: their reads
-- answer zero, false or the identity, their writes change nothing and are logged, and what
-- is built the usual way (worlds, bodies, constraints, compound shapes) refuses them.
local t = require("testlib")

local function logged(text) return select(2, testhost.logged(text)) end

local function isZero(v) return v == 0 end
local function isFalse(v) return v == false end
local function isZeroVec(v) return type(v) == "table" and v.x == 0 and v.y == 0 and v.z == 0 end
local function isIdentity(m)
    if type(m) ~= "table" then return false end
    for i = 1, 16 do
        if m[i] ~= ((i - 1) % 5 == 0 and 1 or 0) then return false end
    end
    return true
end

-- Reads on a fresh object of each class, by the neutral value they must answer.
local reads = {
    ["ts.Physics3DRigidBody"] = {
        [isZero] = {"getAngularDamping", "getCcdMotionThreshold", "getCcdSweptSphereRadius", "getFriction",
            "getHitFraction", "getInvMass", "getLinearDamping", "getRestitution", "getRollingFriction"},
        [isZeroVec] = {"getAngularFactor", "getAngularVelocity", "getGravity", "getInvInertiaDiagLocal",
            "getLinearFactor", "getLinearVelocity", "getTotalForce", "getTotalTorque"},
        [isIdentity] = {"getCenterOfMassTransform", "getWorldTransform"},
        [isFalse] = {"isKinematic"},
    },
    ["ts.Physics3DConstraint"] = {
        [isZero] = {"getBreakingImpulse", "getOverrideNumSolverIterations"},
        [isFalse] = {"isEnabled"},
    },
    ["ts.Physics3DPointToPointConstraint"] = {
        [isZeroVec] = {"getPivotPointInA", "getPivotPointInB"},
    },
    ["ts.Physics3DHingeConstraint"] = {
        [isZero] = {"getHingeAngle", "getLowerLimit", "getMaxMotorImpulse", "getMotorTargetVelosity", "getUpperLimit"},
        [isIdentity] = {"getAFrame", "getBFrame", "getFrameOffsetA", "getFrameOffsetB"},
        [isFalse] = {"getAngularOnly", "getEnableAngularMotor", "getUseFrameOffset", "isEnabled"},
    },
    ["ts.Physics3DSliderConstraint"] = {
        [isZero] = {"getAngularPos", "getLinearPos", "getLowerAngLimit", "getLowerLinLimit", "getUpperAngLimit",
            "getUpperLinLimit", "getMaxAngMotorForce", "getMaxLinMotorForce", "getTargetAngMotorVelocity",
            "getTargetLinMotorVelocity", "getSoftnessDirLin", "getRestitutionDirAng", "getDampingOrthoAng"},
        [isIdentity] = {"getFrameOffsetA", "getFrameOffsetB"},
        [isFalse] = {"getPoweredAngMotor", "getPoweredLinMotor", "getUseFrameOffset", "getUseLinearReferenceFrameA"},
    },
    ["ts.Physics3DConeTwistConstraint"] = {
        [isZero] = {"getFixThresh", "getSwingSpan1", "getSwingSpan2", "getTwistAngle", "getTwistSpan"},
        [isIdentity] = {"getAFrame", "getBFrame", "getFrameOffsetA", "getFrameOffsetB"},
        [isFalse] = {"isMaxMotorImpulseNormalized"},
    },
    ["ts.Physics3D6DofConstraint"] = {
        [isZeroVec] = {"getAngularLowerLimit", "getAngularUpperLimit", "getLinearLowerLimit", "getLinearUpperLimit"},
        [isFalse] = {"getUseFrameOffset"},
    },
}
for class, byCheck in pairs(reads) do
    local object = ts[class:sub(4)]:new()
    for check, getters in pairs(byCheck) do
        for _, getter in ipairs(getters) do
            local ok, value = pcall(object[getter], object)
            t.ok(ok and check(value), class .. ":" .. getter .. " on new() answers a neutral value, got " .. tostring(value))
        end
    end
end
local cone = ts.Physics3DConeTwistConstraint:new()
t.ok(isZeroVec(cone:GetPointForAngle(1, 2)), "a point for an angle of a cone made by new() is the origin")
local dof = ts.Physics3D6DofConstraint:new()
for axis = 0, 5 do t.eq(dof:isLimited(axis), false, "axis " .. axis .. " of a 6-dof made by new() is free") end

-- Writes are ignored, each with a line naming the class and the call; the reads stay neutral.
local writes = {
    {ts.Physics3DRigidBody:new(), "setFriction", {0.7}, "getFriction", isZero, "Physics3DRigidBody::setFriction"},
    {ts.Physics3DRigidBody:new(), "applyCentralImpulse", {{x = 1, y = 0, z = 0}}, "getLinearVelocity", isZeroVec,
        "Physics3DRigidBody::applyCentralImpulse"},
    {ts.Physics3DRigidBody:new(), "setAngularFactor", {2}, "getAngularFactor", isZeroVec,
        "Physics3DRigidBody::setAngularFactor"},
    {ts.Physics3DConstraint:new(), "setEnabled", {true}, "isEnabled", isFalse, "Physics3DConstraint::setEnabled"},
    {ts.Physics3DHingeConstraint:new(), "setLimit", {-1, 1}, "getUpperLimit", isZero,
        "Physics3DHingeConstraint::setLimit"},
    {ts.Physics3DHingeConstraint:new(), "setBreakingImpulse", {5}, "getBreakingImpulse", isZero,
        "Physics3DHingeConstraint::setBreakingImpulse"},
    {ts.Physics3DSliderConstraint:new(), "setDampingLimAng", {0.5}, "getDampingLimAng", isZero,
        "Physics3DSliderConstraint::setDampingLimAng"},
    {ts.Physics3DPointToPointConstraint:new(), "setPivotPointInA", {{x = 1, y = 2, z = 3}}, "getPivotPointInA",
        isZeroVec, "Physics3DPointToPointConstraint::setPivotPointInA"},
    {ts.Physics3DConeTwistConstraint:new(), "setFixThresh", {3}, "getFixThresh", isZero,
        "Physics3DConeTwistConstraint::setFixThresh"},
    {ts.Physics3D6DofConstraint:new(), "setLinearUpperLimit", {{x = 1, y = 1, z = 1}}, "getLinearUpperLimit",
        isZeroVec, "Physics3D6DofConstraint::setLinearUpperLimit"},
}
for _, w in ipairs(writes) do
    local object, setter, args, getter, check, line = w[1], w[2], w[3], w[4], w[5], w[6]
    local before = logged(line .. " ignored: made by new() alone")
    object[setter](object, unpack(args))
    t.ok(check(object[getter](object)), setter .. " on new() changes nothing")
    t.eq(logged(line .. " ignored: made by new() alone"), before + 1, setter .. " on new() is logged once")
end

-- A world made by new() takes nothing and its rays miss.
local scene = ts.Scene:createWithPhysics()
scene:retain()
local world = scene:getPhysics3DWorld()
local box = ts.Physics3DShape:createBox({x = 1, y = 1, z = 1})
local body = ts.Physics3DRigidBody:create({mass = 1, shape = box})
local other = ts.Physics3DRigidBody:create({mass = 1, shape = box,
    originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1}})
local bare = ts.Physics3DWorld:new()
bare:addPhysics3DObject(body)
t.eq(logged("Physics3DWorld::addPhysics3DObject ignored: made by new() alone"), 1, "a world made by new() takes no body")
local hinge = ts.Physics3DHingeConstraint:create(body, other, {x = 0, y = 0, z = 0}, {x = 0, y = 0, z = 0},
    {x = 0, y = 0, z = 1}, {x = 0, y = 0, z = 1}, false)
bare:addPhysics3DConstraint(hinge)
t.eq(body:getConstraintCount(), 0, "a world made by new() takes no constraint")
bare:removePhysics3DConstraint(hinge)
bare:collisionChecking()
bare:stepSimulate(1 / 60)
bare:removeAllPhysics3DObjects()
bare:setGhostPairCallback()
local hit, result = bare:rayCast({x = 0, y = 10, z = 0}, {x = 0, y = -10, z = 0}, {})
t.eq(hit, false, "a ray through a world made by new() misses")
t.eq(result.hitObj, nil)

-- Bodies made by new() are refused by every form that needs their Bullet body.
local newBody = ts.Physics3DRigidBody:new()
local origin, axis, I = {x = 0, y = 0, z = 0}, {x = 0, y = 0, z = 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
local forms = {
    function() return ts.Physics3DPointToPointConstraint:create(newBody, origin) end,
    function() return ts.Physics3DPointToPointConstraint:create(body, newBody, origin, origin) end,
    function() return ts.Physics3DHingeConstraint:create(newBody, I, false) end,
    function() return ts.Physics3DHingeConstraint:create(newBody, origin, axis, false) end,
    function() return ts.Physics3DHingeConstraint:create(body, newBody, origin, origin, axis, axis, false) end,
    function() return ts.Physics3DHingeConstraint:create(newBody, body, I, I, false) end,
    function() return ts.Physics3DSliderConstraint:create(body, newBody, I, I, true) end,
    function() return ts.Physics3DConeTwistConstraint:create(newBody, I) end,
    function() return ts.Physics3DConeTwistConstraint:create(body, newBody, I, I) end,
    function() return ts.Physics3D6DofConstraint:create(newBody, body, I, I, true) end,
    function() return ts.Physics3D6DofConstraint:create(newBody, I, true) end,
}
for i, form in ipairs(forms) do t.eq(form(), nil, "create form " .. i .. " with a body made by new()") end
local p2p = ts.Physics3DPointToPointConstraint:new()
t.eq(p2p:init(newBody, origin), false, "init with a body made by new()")
t.eq(p2p:init(body, newBody, origin, origin), false, "init with a second body made by new()")

-- init on a constraint made by new() builds it; once a world holds it, init refuses to rebuild it.
t.eq(p2p:init(body, {x = 0, y = 1, z = 0}), true, "init with a real body")
t.eq(p2p:getPivotPointInA().y, 1, "builds the constraint")
t.eq(p2p:init(body, {x = 0, y = 2, z = 0}), true, "init again while no world holds it")
t.eq(p2p:getPivotPointInA().y, 2, "rebuilds it")
world:addPhysics3DObject(body)
world:addPhysics3DConstraint(p2p)
t.eq(p2p:init(body, {x = 0, y = 3, z = 0}), false, "init while a world holds it")
t.eq(logged("Physics3DPointToPointConstraint::init refused: a world holds the constraint"), 1, "is logged")
t.eq(p2p:getPivotPointInA().y, 2, "and keeps the constraint the world has")
world:stepSimulate(1 / 60)
world:removePhysics3DConstraint(p2p)
t.eq(p2p:init(body, {x = 0, y = 4, z = 0}), true, "init once the world let go")
-- Kept collisions leave the constraint out of Bullet's body references: the world still holds it.
world:addPhysics3DConstraint(p2p, false)
t.eq(p2p:init(body, {x = 0, y = 5, z = 0}), false, "init while a world holds it, collisions kept")
t.eq(p2p:getPivotPointInA().y, 4, "and keeps the constraint the world has")
world:stepSimulate(1 / 60)
world:removePhysics3DConstraint(p2p)
-- Nor once a script took it out of its body's list: Bullet's body still refers to it.
world:addPhysics3DConstraint(p2p)
body:removeConstraint(p2p)
t.eq(p2p:init(body, {x = 0, y = 6, z = 0}), false, "init while a world holds it, out of the body's list")
world:removePhysics3DConstraint(p2p)

-- A constraint made by new() in a body's list, or removed from a real world, is passed over.
body:addConstraint(ts.Physics3DConstraint:new())
body:addConstraint(ts.Physics3DSliderConstraint:new())
t.eq(body:getConstraintCount(), 2)
world:removeAllPhysics3DConstraints()
t.eq(body:getConstraintCount(), 0, "the world's clearing empties the list")
world:removePhysics3DConstraint(ts.Physics3DHingeConstraint:new())
world:addPhysics3DConstraint(ts.Physics3DHingeConstraint:new())
world:stepSimulate(1 / 60)

-- Shapes: one made by new() serves no body nor compound; one made is not remade.
local newShape = ts.Physics3DShape:new()
t.eq(newShape:getShapeType(), 0)
t.eq(ts.Physics3DRigidBody:create({mass = 1, shape = newShape}), nil, "a body over a shape made by new()")
t.eq(ts.Physics3DRigidBody:create({mass = 0, shape = newShape}), nil, "a static body over a shape made by new()")
local compound = ts.Physics3DShape:createCompoundShape({{newShape, I}, {box, I}})
local held = ts.Physics3DRigidBody:create({mass = 1, shape = compound})
t.ok(held ~= nil, "a compound skips a child made by new()")
world:addPhysics3DObject(held)
world:stepSimulate(1 / 60)
t.eq(newShape:initSphere(1), true, "init on a shape made by new() makes it")
t.eq(newShape:getShapeType(), 2)
t.eq(box:initSphere(1), false, "init on a made shape refuses")
t.eq(box:getShapeType(), 1, "and keeps its kind")
t.eq(logged("Physics3DShape::initSphere refused: the shape is already made"), 1, "is logged")
world:stepSimulate(1 / 60)

scene:release()
t.done()
