-- The comparison engine's minimal program: the first frame is cleared and shown, then the
-- program quits. The launch benchmark times it from start to exit.
function love.run()
    return function()
        love.event.pump()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0)
        love.graphics.present()
        return 0
    end
end
