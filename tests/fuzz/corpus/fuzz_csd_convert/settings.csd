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
          <AbstractNodeData Name="sound" ActionTag="5" Tag="5" ctype="CheckBoxObjectData" CheckedState="False" TouchEnable="True">
            <Size X="24" Y="24" />
            <Position X="30" Y="125" />
            <AnchorPoint ScaleX="0.5" ScaleY="0.5" />
            <NormalBackFileData Type="Normal" Path="images/ui-box.png" Plist="" />
            <NodeNormalFileData Type="Normal" Path="images/ui-cross.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="volume" ActionTag="6" Tag="6" ctype="SliderObjectData" PercentInfo="50" TouchEnable="True">
            <Size X="100" Y="12" />
            <Position X="140" Y="125" />
            <AnchorPoint ScaleX="0.5" ScaleY="0.5" />
            <BackGroundData Type="Normal" Path="images/ui-bar.png" Plist="" />
            <BallNormalData Type="Normal" Path="images/ui-ball.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="progress" ActionTag="7" Tag="7" ctype="LoadingBarObjectData" ProgressInfo="70" ProgressType="Left_To_Right">
            <Size X="140" Y="10" />
            <Position X="120" Y="95" />
            <AnchorPoint ScaleX="0.5" ScaleY="0.5" />
            <ImageFileData Type="Normal" Path="images/ui-progress.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="name" ActionTag="8" Tag="8" ctype="TextFieldObjectData" PlaceHolderText="Name" FontSize="16" MaxLengthEnable="True" MaxLengthText="12" TouchEnable="True">
            <Position X="160" Y="60" />
            <AnchorPoint ScaleX="0.5" ScaleY="0.5" />
          </AbstractNodeData>
          <!-- ui-digits.png: the character map tools/make_text_fixtures.py writes (ten 16 x 32 cells from "0"). -->
          <AbstractNodeData Name="score" ActionTag="9" Tag="9" ctype="LabelAtlasObjectData" LabelText="0123" CharWidth="16" CharHeight="32" StartChar="0">
            <Position X="50" Y="60" />
            <AnchorPoint ScaleX="0.5" ScaleY="0.5" />
            <LabelAtlasFileImage_CNB Type="Normal" Path="images/ui-digits.png" Plist="" />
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
