<GameFile>
  <PropertyGroup Name="layout" Type="Layer" ID="l1" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <ObjectData Name="root" Tag="1" ctype="PanelObjectData" ClipAble="True" ComboBoxIndex="1" BackColorAlpha="200">
        <Size X="200" Y="150" />
        <SingleColor A="255" R="40" G="60" B="80" />
        <Children>
          <AbstractNodeData Name="go" Tag="2" ActionTag="11" ctype="ButtonObjectData" ButtonText="Go" FontSize="18" Scale9Enable="True" Scale9OriginX="2" Scale9OriginY="3" Scale9Width="12" Scale9Height="11" TouchEnable="True" CallBackType="Click" CallBackName="onGo">
            <Size X="60" Y="30" />
            <Position X="100" Y="40" />
            <AnchorPoint ScaleX="0.5" ScaleY="0.5" />
            <TextColor A="255" R="250" G="240" B="10" />
            <NormalFileData Type="Normal" Path="widgets/panel.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="title" Tag="3" ctype="TextObjectData" LabelText="Settings" FontSize="16" HorizontalAlignmentType="HT_Center">
            <Position X="100" Y="130" />
            <AnchorPoint ScaleX="0.5" ScaleY="0.5" />
            <CColor A="255" R="255" G="200" B="0" />
          </AbstractNodeData>
          <AbstractNodeData Name="legacy" ctype="LabelObjectData" LabelText="old" />
          <AbstractNodeData Name="icon" ctype="ImageViewObjectData" Alpha="180" Scale9Enable="True" Scale9OriginX="1" Scale9Width="4">
            <Size X="24" Y="22" />
            <Position X="10" Y="10" />
            <FileData Type="Normal" Path="widgets/panel.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="badge" ctype="SpriteObjectData" RotationSkewX="30" RotationSkewY="30" FlipX="True">
            <Position X="180" Y="130" />
            <Scale ScaleX="0.5" ScaleY="2" />
            <FileData Type="Normal" Path="widgets/panel.png" Plist="" />
            <BlendFunc Src="770" Dst="1" />
          </AbstractNodeData>
          <AbstractNodeData Name="group" ctype="SingleNodeObjectData" ZOrder="3" VisibleForFrame="False">
            <Position X="7" Y="8" />
          </AbstractNodeData>
          <AbstractNodeData Name="scroll" ctype="ScrollViewObjectData" ScrollDirectionType="Vertical" IsBounceEnabled="True" ClipAble="True">
            <Size X="50" Y="40" />
            <InnerNodeSize Width="50" Height="120" />
          </AbstractNodeData>
          <AbstractNodeData Name="list" ctype="ListViewObjectData" DirectionType="Vertical" ItemMargin="4">
            <Size X="50" Y="60" />
            <Children>
              <AbstractNodeData Name="item" ctype="TextObjectData" LabelText="one" />
              <AbstractNodeData Name="not-an-item" ctype="SingleNodeObjectData" />
            </Children>
          </AbstractNodeData>
          <AbstractNodeData Name="pages" ctype="PageViewObjectData">
            <Size X="40" Y="40" />
            <Children>
              <AbstractNodeData Name="page" ctype="PanelObjectData">
                <Size X="40" Y="40" />
              </AbstractNodeData>
            </Children>
          </AbstractNodeData>
          <AbstractNodeData Name="check" ctype="CheckBoxObjectData" CheckedState="True" TouchEnable="True">
            <Size X="20" Y="20" />
            <Position X="20" Y="120" />
            <NormalBackFileData Type="Normal" Path="controls/box.png" Plist="" />
            <NodeNormalFileData Type="Normal" Path="controls/cross.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="unchecked" ctype="CheckBoxObjectData">
            <NormalBackFileData Type="Normal" Path="controls/box.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="slider" ctype="SliderObjectData" PercentInfo="30">
            <Size X="40" Y="10" />
            <Position X="60" Y="120" />
            <BackGroundData Type="Normal" Path="controls/bar.png" Plist="" />
            <BallNormalData Type="Normal" Path="controls/ball.png" Plist="" />
            <ProgressBarData Type="Normal" Path="controls/bar.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="loading" ctype="LoadingBarObjectData" ProgressInfo="60" ProgressType="Right_To_Left">
            <Size X="40" Y="10" />
            <Position X="60" Y="100" />
            <ImageFileData Type="Normal" Path="controls/bar.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="field" ctype="TextFieldObjectData" PlaceHolderText="Name" LabelText="Ada" FontSize="12" MaxLengthEnable="True" MaxLengthText="8">
            <Position X="120" Y="100" />
          </AbstractNodeData>
          <AbstractNodeData Name="digits" ctype="LabelAtlasObjectData" LabelText="42" CharWidth="16" CharHeight="32" StartChar="0">
            <Position X="160" Y="80" />
            <LabelAtlasFileImage_CNB Type="Normal" Path="controls/digits.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="bitmap" ctype="TextBMFontObjectData" LabelText="AB">
            <Position X="160" Y="20" />
            <LabelBMFontFile_CNB Type="Normal" Path="controls/blocks.fnt" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="fire" ctype="ParticleObjectData">
            <Position X="150" Y="60" />
            <FileData Type="Normal" Path="csd/fire.plist" Plist="" />
            <BlendFunc Src="770" Dst="1" />
          </AbstractNodeData>
          <AbstractNodeData Name="map" ctype="GameMapObjectData">
            <Position X="5" Y="5" />
            <FileData Type="Normal" Path="csd/map.tmx" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="click" ctype="SimpleAudioObjectData" Loop="True" Volume="1">
            <FileData Type="Normal" Path="sounds/click.wav" />
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
