<GameFile>
  <PropertyGroup Name="inner" Type="Node" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="20" Speed="1">
        <Timeline ActionTag="3" Property="Alpha">
          <IntFrame FrameIndex="0" Value="0" />
          <IntFrame FrameIndex="20" Value="255" />
        </Timeline>
      </Animation>
      <ObjectData Name="inner-root" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="leaf" ActionTag="3" ctype="SingleNodeObjectData" />
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
