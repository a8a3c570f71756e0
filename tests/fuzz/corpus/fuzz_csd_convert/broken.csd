<GameFile><Content><Content><ObjectData Name="x" ctype="GameNodeObjectData"></Content></GameFile>
