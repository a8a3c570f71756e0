<GameFile>
  <Content ctype="GameProjectContent">
    <Content>
      <ObjectData Name="self-root" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="again" ctype="ProjectNodeObjectData">
            <FileData Type="Normal" Path="csd/self.csd" />
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
