<GameFile>
  <PropertyGroup Name="settings" Type="Layer" ID="settings-panel" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="30" Speed="1.0000" ActivedAnimationName="fadeIn">
        <Timeline ActionTag="1" Property="Alpha">
          <IntFrame FrameIndex="0" Value="0" />
          <IntFrame FrameIndex="30" Value="255" />
        </Timeline>
      </Animation>
      <ObjectData Name="settings" ActionTag="1" Tag="1" ctype="PanelObjectData" ComboBoxIndex="1" BackColorAlpha="255">
        <Size X="240" Y="180" />
        <Position X="120" Y="70" />
        <SingleColor A="255" R="30" G="50" B="90" />
        <Children>
          <AbstractNodeData Name="title" ActionTag="2" Tag="2" ctype="TextObjectData" LabelText="Settings" FontSize="20">
            <Position X="120" Y="160" />
            <AnchorPoint ScaleX="0.5" ScaleY="0.5" />
            <CColor A="255" R="255" G="255" B="255" />
          </AbstractNodeData>
          <AbstractNodeData Name="close" ActionTag="3" Tag="3" ctype="ImageViewObjectData" TouchEnable="True">
            <Size X="30" Y="30" />
            <Position X="220" Y="160" />
            <AnchorPoint ScaleX="0.5" ScaleY="0.5" />
            <FileData Type="Normal" Path="images/ui-panel.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="ok" ActionTag="4" Tag="4" ctype="ButtonObjectData" ButtonText="OK" FontSize="14" TouchEnable="True" CallBackType="Click" CallBackName="onOk">
            <Size X="60" Y="24" />
            <Position X="120" Y="20" />
            <AnchorPoint ScaleX="0.5" ScaleY="0.5" />
            <TextColor A="255" R="20" G="20" B="20" />
            <NormalFileData Type="Normal" Path="images/ui-button.png" Plist="" />
          </AbstractNodeData>
        </Children>
      </ObjectData>
      <AnimationList>
        <AnimationInfo Name="fadeIn" StartIndex="0" EndIndex="30" />
      </AnimationList>
    </Content>
  </Content>
</GameFile>
