<GameFile>
  <PropertyGroup Name="middle" Type="Node" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="10" Speed="1">
        <Timeline ActionTag="2" Property="Position">
          <PointFrame FrameIndex="0" X="0" Y="0" />
          <PointFrame FrameIndex="10" X="50" Y="0" />
        </Timeline>
      </Animation>
      <ObjectData Name="middle-root" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="inner" ActionTag="2" ctype="ProjectNodeObjectData">
            <FileData Type="Normal" Path="csd/inner.csd" />
          </AbstractNodeData>
          <AbstractNodeData Name="middle-sibling" ctype="SingleNodeObjectData" />
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
