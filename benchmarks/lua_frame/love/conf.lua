-- The comparison engine's window: 800x600, no vertical sync, as the Tessera run.
function love.conf(t)
    t.identity = "tessera-lua-frame"
    t.window.title = "lua frame"
    t.window.width = 800
    t.window.height = 600
    t.window.vsync = 0
end
