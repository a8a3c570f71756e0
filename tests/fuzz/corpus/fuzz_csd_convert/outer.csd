<GameFile>
  <PropertyGroup Name="outer" Type="Scene" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <ObjectData Name="outer" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="middle" ActionTag="1" ctype="ProjectNodeObjectData" InnerActionSpeed="2">
            <Position X="5" Y="6" />
            <FileData Type="Normal" Path="csd/middle.csd" />
          </AbstractNodeData>
          <AbstractNodeData Name="after" ctype="SingleNodeObjectData" />
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
