<GameFile>
  <PropertyGroup Name="panel" Type="Layer" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="30" Speed="1" ActivedAnimationName="show">
        <Timeline ActionTag="5" Property="Alpha">
          <IntFrame FrameIndex="0" Value="0" />
          <IntFrame FrameIndex="30" Value="255" />
        </Timeline>
      </Animation>
      <ObjectData Name="panel" ActionTag="5" ctype="PanelObjectData">
        <Size X="80" Y="60" />
        <Children>
          <AbstractNodeData Name="title" ctype="TextObjectData" LabelText="Options" FontSize="12" />
          <AbstractNodeData Name="ok" ctype="ButtonObjectData" ButtonText="OK" CallBackType="Click" CallBackName="onOk">
            <Size X="30" Y="16" />
          </AbstractNodeData>
        </Children>
      </ObjectData>
      <AnimationList>
        <AnimationInfo Name="show" StartIndex="0" EndIndex="30" />
      </AnimationList>
    </Content>
  </Content>
</GameFile>
