-- An empty game: one empty scene. The launch benchmark times the player from its start
-- to this scene's first frame.
ts.Director:getInstance():runWithScene(ts.Scene:create())
