-- Objects made as a game makes them: for the classes that no maker without arguments makes
-- (their methods are then swept on this object), for the ones whose maker without arguments
-- gives an object nobody initialised (their methods are swept on both), and for the kinds of
-- argument the sweep passes where a function wants an object (the first recipe of a class or
-- of a subclass makes it).
-- Each recipe is Lua text that evaluates to the object; TESTS stands for the tests' folder,
-- whose fixtures the recipes read. `keep(x)` keeps x alive while the sweep's child runs (a
-- world lives in its scene, a manifest in its manager).
--
-- An object a script only ever gets inside a handler (an event, a contact) has a recipe with
-- `within(fn)`, which runs fn(object) inside that handler; `dispatch` sends the driver's event
-- of a kind through the director's dispatcher. `hold(x)`, when given, keeps x instead of
-- `keep`'s retain for the process (the sequence fuzzer gives x back at its input's end).
return function(tests, dispatch, hold)
    local recipes = {}
    local kept = {}
    local env = setmetatable({keep = function(x, y)
        if hold then
            hold(x)
        else
            kept[#kept + 1] = x
            if x.retain then x:retain() end
        end
        return y or x
    end}, {__index = _G})
    local function recipe(typeName, text)
        text = text:gsub("TESTS", string.format("%q", tests))
        local chunk = assert(loadstring("return " .. text, "=" .. typeName))
        setfenv(chunk, env)
        recipes[typeName] = {text = text, make = chunk}
    end

    local image = 'TESTS .. "/scripting/fixtures/images/halves.png"'
    local action = "ts.DelayTime:create(1)"
    local body = "ts.PhysicsBody:createCircle(4)"
    local body3d = "ts.Physics3DRigidBody:create({mass = 1, shape = ts.Physics3DShape:createBox({x = 1, y = 1, z = 1})})"
    local state = 'ts.GLProgramState:getOrCreateWithGLProgramName("ShaderPositionTextureColor")'
    local grid = "{width = 2, height = 2}"
    local triangle = "{{x = 0, y = 0}, {x = 8, y = 0}, {x = 0, y = 8}}"
    local identity = "{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}"
    local skeleton = 'TESTS .. "/editor-support/fixtures/skeleton/"'
    local maps = 'TESTS .. "/scene2d/fixtures/tilemaps/"'

    -- What many functions take: ready objects of the common bases.
    for _, base in ipairs({"ts.Action", "ts.FiniteTimeAction", "ts.ActionInterval"}) do recipe(base, action) end
    recipe("ts.ActionInstant", "ts.Show:create()")
    recipe("ts.Texture2D", "ts.Director:getInstance():getTextureCache():addImage(" .. image .. ")")
    recipe("ts.SpriteFrame", "ts.SpriteFrame:create(" .. image .. ", {x = 0, y = 0, width = 2, height = 2})")
    recipe("ts.GLProgram", 'ts.GLProgramCache:getInstance():getGLProgram("ShaderPositionTextureColor")')
    recipe("ts.GLProgramState", state)
    recipe("ts.Material", "ts.Material:createWithGLStateProgram(" .. state .. ")")
    recipe("ts.Technique", "ts.Technique:create(ts.Material:createWithGLStateProgram(" .. state .. "))")
    recipe("ts.Pass", "ts.Pass:create(ts.Technique:create(ts.Material:createWithGLStateProgram(" .. state .. ")))")

    -- Classes no maker without arguments makes.
    recipe("ts.Bundle3D", "ts.Bundle3D:createBundle()")
    recipe("ts.GLView", "ts.Director:getInstance():getOpenGLView()")
    recipe("ts.PhysicsWorld", "keep(ts.Scene:createWithPhysics()):getPhysicsWorld()")
    recipe("ts.Properties", 'ts.Properties:createNonRefCounted(TESTS .. "/scripting/fixtures/files/settings.properties")')
    recipe("ts.FontAtlas", 'keep(ts.Label:createWithBMFont(TESTS .. "/text/fixtures/blocks.fnt", "A")):getFontAtlas()')
    recipe("ts.Manifest", 'keep(ts.AssetsManagerEx:create("no.manifest", "storage")):getLocalManifest()')
    for _, joint in ipairs({{"Pin", "{x = 0, y = 0}"}, {"Fixed", "{x = 0, y = 0}"},
                            {"Distance", "{x = 0, y = 0}, {x = 1, y = 0}"},
                            {"Limit", "{x = 0, y = 0}, {x = 1, y = 0}, 0, 2"},
                            {"Spring", "{x = 0, y = 0}, {x = 1, y = 0}, 10, 1"},
                            {"Groove", "{x = 0, y = 0}, {x = 4, y = 0}, {x = 0, y = 0}"},
                            {"RotarySpring", "10, 1"}, {"RotaryLimit", "0, 1"}, {"Ratchet", "0, 1"},
                            {"Gear", "0, 1"}, {"Motor", "1"}}) do
        recipe("ts.PhysicsJoint" .. joint[1], "ts.PhysicsJoint" .. joint[1] .. ":construct(" .. body .. ", " .. body ..
            ", " .. joint[2] .. ")")
    end
    recipe("ts.PhysicsJoint", "ts.PhysicsJointPin:construct(" .. body .. ", " .. body .. ", {x = 0, y = 0})")
    recipe("ts.PhysicsShapeBox", "ts.PhysicsShapeBox:create({width = 2, height = 2})")
    recipe("ts.PhysicsShapeCircle", "ts.PhysicsShapeCircle:create(2)")
    recipe("ts.PhysicsShapeEdgeBox", "ts.PhysicsShapeEdgeBox:create({width = 2, height = 2})")
    recipe("ts.PhysicsShapeEdgeChain", "ts.PhysicsShapeEdgeChain:create(" .. triangle .. ")")
    recipe("ts.PhysicsShapeEdgePolygon", "ts.PhysicsShapeEdgePolygon:create(" .. triangle .. ")")
    recipe("ts.PhysicsShapeEdgeSegment", "ts.PhysicsShapeEdgeSegment:create({x = 0, y = 0}, {x = 4, y = 0})")
    recipe("ts.PhysicsShapePolygon", "ts.PhysicsShapePolygon:create(" .. triangle .. ")")
    recipe("ts.PhysicsShape", "ts.PhysicsShapeCircle:create(2)")
    recipe("sp.SkeletonAnimation", "sp.SkeletonAnimation:create(" .. skeleton .. ' .. "twopages.json", ' .. skeleton ..
        ' .. "skeleton.atlas")')
    recipe("sp.SkeletonRenderer", "sp.SkeletonRenderer:createWithFile(" .. skeleton .. ' .. "twopages.json", ' ..
        skeleton .. ' .. "skeleton.atlas", 1)')
    recipe("ts.LabelTTF", 'ts.LabelTTF:create("sweep", "Sans", 12)')
    recipe("ts.LabelBMFont", 'ts.LabelBMFont:create("AB", TESTS .. "/text/fixtures/blocks.fnt")')
    recipe("ts.Bone3D", 'ts.Bone3D:create("bone")')
    recipe("ts.ComponentLua", 'ts.ComponentLua:create(TESTS .. "/scripting/fixtures/components/no_update.lua")')
    recipe("tsui.UITSTextField", 'tsui.UITSTextField:create("sweep", "Sans", 12)')
    recipe("tsui.RichElement", 'tsui.RichElementText:create(1, {r = 1, g = 2, b = 3}, 255, "a", "Sans", 10)')
    recipe("ts.EventListenerPhysicsContactWithBodies",
           "ts.EventListenerPhysicsContactWithBodies:create(" .. body .. ", " .. body .. ")")
    recipe("ts.EventListenerPhysicsContactWithShapes",
           "ts.EventListenerPhysicsContactWithShapes:create(ts.PhysicsShapeCircle:create(1), ts.PhysicsShapeCircle:create(1))")
    recipe("ts.EventListenerPhysicsContactWithGroup", "ts.EventListenerPhysicsContactWithGroup:create(1)")
    recipe("ts.AssetsManager", 'ts.AssetsManager:new("sweep.zip", "sweep.txt", "single")')
    recipe("ts.EventListenerAssetsManagerEx",
           'ts.EventListenerAssetsManagerEx:create(ts.AssetsManagerEx:create("no.manifest", "storage"), function() end)')
    recipe("ts.WebSocket", 'ts.WebSocket:create("ws://127.0.0.1:9")')
    recipe("TSString", 'TSString:create("12")')
    recipe("tss.CustomGUIReader", 'tss.CustomGUIReader:create("SweepWidget", function() end, function() end)')

    -- Classes whose maker without arguments gives an object nobody initialised: a ready one too.
    recipe("ts.Repeat", "ts.Repeat:create(" .. action .. ", 2)")
    recipe("ts.RepeatForever", "ts.RepeatForever:create(" .. action .. ")")
    recipe("ts.Speed", "ts.Speed:create(" .. action .. ", 2)")
    recipe("ts.ReverseTime", "ts.ReverseTime:create(" .. action .. ")")
    recipe("ts.Follow", "ts.Follow:create(ts.Node:create())")
    recipe("ts.TargetedAction", "ts.TargetedAction:create(ts.Node:create(), " .. action .. ")")
    recipe("ts.Animate", "ts.Animate:create(ts.Animation:create())")
    recipe("ts.Animate3D", 'ts.Animate3D:create(ts.Animation3D:create(TESTS .. "/3d/fixtures/walk.c3t", "wave"))')
    recipe("ts.Animation3D", 'ts.Animation3D:create(TESTS .. "/3d/fixtures/walk.c3t", "wave")')
    recipe("ts.ProgressTimer", "ts.ProgressTimer:create(ts.Sprite:create(" .. image .. "))")
    recipe("ts.MotionStreak", "ts.MotionStreak:create(1, 1, 4, {r = 1, g = 2, b = 3}, " .. image .. ")")
    recipe("ts.MotionStreak3D", "ts.MotionStreak3D:create(1, 1, 4, {r = 1, g = 2, b = 3}, " .. image .. ")")
    recipe("ts.Grid3D", "ts.Grid3D:create(" .. grid .. ")")
    recipe("ts.TiledGrid3D", "ts.TiledGrid3D:create(" .. grid .. ")")
    recipe("ts.TMXMapInfo", "ts.TMXMapInfo:create(" .. maps .. ' .. "ortho.tmx")')
    recipe("ts.TMXTiledMap", "ts.TMXTiledMap:create(" .. maps .. ' .. "ortho.tmx")')
    recipe("tsexp.TMXTiledMap", "tsexp.TMXTiledMap:create(" .. maps .. ' .. "ortho.tmx")')
    recipe("ts.Physics3DRigidBody", body3d)
    recipe("ts.Physics3DPointToPointConstraint",
           "ts.Physics3DPointToPointConstraint:create(" .. body3d .. ", {x = 0, y = 0, z = 0})")
    recipe("ts.Physics3DHingeConstraint",
           "ts.Physics3DHingeConstraint:create(" .. body3d .. ", {x = 0, y = 0, z = 0}, {x = 0, y = 1, z = 0})")
    recipe("ts.Physics3DConeTwistConstraint", "ts.Physics3DConeTwistConstraint:create(" .. body3d .. ", " .. identity .. ")")
    recipe("ts.Physics3DSliderConstraint", "ts.Physics3DSliderConstraint:create(" .. body3d .. ", " .. body3d .. ", " ..
        identity .. ", " .. identity .. ", true)")
    recipe("ts.Physics3D6DofConstraint", "ts.Physics3D6DofConstraint:create(" .. body3d .. ", " .. body3d .. ", " ..
        identity .. ", " .. identity .. ", true)")
    recipe("ts.Terrain", 'ts.Terrain:create({_heightMapSrc = TESTS .. "/3d/fixtures/terrain/pattern_129.png"})')
    recipe("tss.ArmatureAnimation", "tss.ArmatureAnimation:create(tss.Armature:create())")
    recipe("tss.Tween", "tss.Tween:create(tss.Bone:create())")
    recipe("tss.ColliderDetector", "tss.ColliderDetector:create(tss.Bone:create())")
    -- A body of a detector's contour: the detector keeps it.
    recipe("tss.ColliderBody", "(function() local d = keep(tss.ColliderDetector:create(tss.Bone:create())); " ..
        "local c = tss.ContourData:create(); c:addVertex({x = 0, y = 0}); c:addVertex({x = 4, y = 0}); " ..
        "d:addContourData(c); return d:getColliderBodyList()[1] end)()")
    recipe("tss.DisplayManager", "tss.DisplayManager:create(tss.Bone:create())")
    recipe("tss.ActionTimelineNode", "tss.ActionTimelineNode:create(ts.Node:create(), tss.ActionTimeline:create())")

    -- Objects that live only inside a handler.
    local function during(typeName, text, within)
        recipes[typeName] = {text = "nil --[[ " .. text .. " ]]", within = within}
    end
    local function withListener(listener, fn)
        local dispatcher = ts.Director:getInstance():getEventDispatcher()
        dispatcher:addEventListenerWithFixedPriority(listener, 1)
        fn()
        dispatcher:removeEventListener(listener)
    end
    during("ts.EventKeyboard", "the event of a keyboard listener's handler 38 (key pressed)", function(fn)
        local listener = ts.EventListenerKeyboard:create()
        listener:registerScriptHandler(function(code, event) fn(event) end, 38)
        withListener(listener, function() dispatch("keyboard") end)
    end)
    during("ts.EventMouse", "the event of a mouse listener's handler 48 (button down)", function(fn)
        local listener = ts.EventListenerMouse:create()
        listener:registerScriptHandler(function(event) fn(event) end, 48)
        withListener(listener, function() dispatch("mouse") end)
    end)
    during("ts.EventCustom", "the event of a custom listener's handler", function(fn)
        withListener(ts.EventListenerCustom:create("sweep_event", function(event) fn(event) end), function()
            ts.Director:getInstance():getEventDispatcher():dispatchCustomEvent("sweep_event")
        end)
    end)
    during("ts.EventAssetsManagerEx", "the event of an updater listener's handler (no local manifest)", function(fn)
        local manager = ts.AssetsManagerEx:create("no.manifest", "storage")
        local called = false
        withListener(ts.EventListenerAssetsManagerEx:create(manager, function(event)
            if not called then
                called = true
                fn(event)
            end
        end), function() manager:update() end)
    end)
    during("ts.EventAcceleration", "the event of an acceleration listener's handler", function(fn)
        withListener(ts.EventListenerAcceleration:create(function(event) fn(event) end),
                     function() dispatch("acceleration") end)
    end)
    -- Two discs that meet in a world stepped by hand: begin (53), pre-solve (54), post-solve (55).
    local function contact(code, which)
        return function(fn)
            local scene = ts.Scene:createWithPhysics()
            local world = scene:getPhysicsWorld()
            world:setAutoStep(false)
            world:setGravity({x = 0, y = 0})
            for _, x in ipairs({100, 110}) do
                local body = ts.PhysicsBody:createCircle(10)
                body:setContactTestBitmask(-1)
                local node = ts.Node:create()
                node:setPosition(x, 100)
                scene:addChild(node)
                node:setPhysicsBody(body)
            end
            local listener = ts.EventListenerPhysicsContact:create()
            listener:registerScriptHandler(function() return true end, 53)
            local called = false
            listener:registerScriptHandler(function(a, b)
                if called then return true end
                called = true
                fn(which == 2 and b or a)
                return true
            end, code)
            scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
            for _ = 1, 3 do world:step(1 / 60) end
            scene:getEventDispatcher():removeEventListener(listener)
        end
    end
    during("ts.PhysicsContact", "the contact of a physics contact listener's handler 53 (begin)", contact(53, 1))
    during("ts.PhysicsContactPreSolve", "the solve record of a contact listener's handler 54 (pre-solve)",
           contact(54, 2))
    during("ts.PhysicsContactPostSolve", "the solve record of a contact listener's handler 55 (post-solve)",
           contact(55, 2))

    return recipes
end
