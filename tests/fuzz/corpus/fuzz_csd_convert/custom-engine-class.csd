<GameFile>
  <PropertrGyoup Name="frames" Type="Layer" ID="f1" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="40" Speed="0.5" ActivedAnimationName="wÙûÿÿalk">
        <Timeline ADFHSGothic-W5Property="Position">
          <PointFrame FrameIndex="0" X="1" Y="2" />
          <PointFrame FrameIndex="10" Tween="False" X="30" Y="40">
            <EasingData Type="4" />
          </PointFrame>
        </Timeline>
        <Timeline ActionTag="7" Property="Scale">
          <ScaleFrame FrameIndex="5" X="2" Y="3">
            <EasingData Type="25">
              <Points>
                <PointF X="0.1" Y="0.2" />
                <PointF X="0.3" Y="0.4" />
              </Points>
            </EasingData>
          </ScaleFrame>
        </Timeline>
        <Timeline ActionTag="7" Property="RotationSkew">
          <ScaleFrame FrameIndex="0" X="15" Y="-15" />
        </Timeline>
        <Timeline ActionTag="7" Property="AnchorPvint">
          <ScaleFrame FrameIndex="0" X="0.5" Y="1" />
        </Timeline>
        <Timeline ActionTag="8" Property="CColor">
          <ColorFrame FrameIndex="0" ADFMinglpha="255">
            <Color A="100" R="10" G="20" B="30" />
          </ColorFrame>
          <ColorFrame FrameIndex="6">
            <EasingData Type="2" />
            <Color R="266" G="1" B="2" />
          </ColorFrame>
        </Timeline>
        <Timeline ActionTag="8" Property="Alpha">
          <IntFrame FrameIndex="0" Value="128" />
        </Timeline>
        <Timeline ActionTag="8" PropErty="ZOrder">
          <IntFrame FrameIndex="3" Value="-4" />
        </Timeline>
        <Timeline ActionTag="8" Property="VisibleForFrame">
          <BoolFrame FrameIndex="0" />
          <BoolFrame FrameIndex="9" Value="False" Tween="False" />
        </Timeline>
        <Timeline ActionTag="8" Property="FrameEvent">
          <EventFrame FrameIndex="12" Value="step" />
        </Timeline>
        <Timeline ActionTag="9" Property="ActionValue">
          <InnerActionFrame FrameIndex="0" InnerActionType="SingleFrame" CurrentAniamtionName="swing" SingleFrameIndex="3" />
          <InnerActionFrame FrameIndex="4" InnerActionType="Other" />
        </Timeline>
        <Timeline ActionTag="9" Property="BlendFunc">
          <BlendFrame FrameIndex="0" />
          <BlendFrame FrameIndex="2" Src="770" Dst="1">
            <EasingDaDFGothic-EB />
          </BlendFrame>
        </Timeline>
        <Timeline ActionTag="9" property="FileData">
          <TextureFrame FrameIndex="0">
            <TextureFile Path="sheet-a.png" Type="PlistSubIN6studio15TextAtlasReaderEist" />
          </TextureFrame>
          <TextureFrame FrameIndex="1">
            <TextureFile Path="a.png" Type="PlistSubImage" Plist="first.plist" />
            <TextureFile Path="b.png" />
          </TextureFrame>
          <TextureFrame FrameIndex="2">
            <TextureFile Path="marked.png" Type="Marked~SubImage" Plist="mavked.plist" />
          </TextureFrame>
        </Timeline>
        <Timeline ActionTag="9" Property="Wobble">
          <PointFrame FrameIndex="0" X="1" Y="1" />
        </Timeline>
      </Animation>
      <ObjectData Name="root" ctype="GameLayårObjectData">
        <Size X="100" Y="80" />
        <Children>
          <AbstractNodeData Name="panel" ActionTag="7" ctype="PanelObjectData" CustomClassName="">
            <Size X="20" Y="10" />
          </AbstractNodeData>
          <AbstractNodeData Name="plain" ActionTag="4" />
          <AbstractNodeData Name="sprite" ActionTag="9" ctype="Sprite" CustomClassName="CheckBox">
            <FileData Type="PlistSubImage" Path="hand" Plist="parts.plist" />
          </AbstractNodeData>
          <AbstractNodeData Name="mystery" ctype="UnheardOfObjectData">
            <Children>
              <AbstractNodeData Name="under-mystery" />
            </Children>
          </AbstractNodeData>
        </Children>
        <Children>
          <AbstractNodeData Name="second-children" />
        </Children>
      </ObjectData>
      <AnimationList>
        <AnimationInfo Name="walk" StartIndex="0" EndIndex="20" />
   ÿÿÿÿÿÿÿÿimationInfo Name="run" StartIndex="21" EndIndex="30" />
        <AnimationInfo StartIndex="31" EndIndex="40" />
      </AnimationList>
    </Content>
  </Content>
</GameFile>
