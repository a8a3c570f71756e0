<GameFile>
  <PropertyGroup Name="scene" Type="Scene" ID="3d-scene" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="0" Speed="1.0000" />
      <ObjectData Name="world" ctype="GameNode3DObjectData" SkyBoxEnabled="True" UseDefaultLight="True" UserData="scene data" skyBoxMask="1">
        <Children>
          <AbstractNodeData Name="eye" ActionTag="101" Tag="1" CameraFlagMode="2" Fov="50" UserCameraFlagMode="USER1" ctype="UserCameraObjectData">
            <Position3D X="0" Y="1" Z="10" />
            <Rotation3D X="-5" />
            <ClipPlane X="0.5" Y="200" />
          </AbstractNodeData>
          <AbstractNodeData Name="top" CameraFlagMode="4" CameraFlagData="4" SkyBoxEnabled="True" ctype="UserCameraObjectData">
            <Position3D Z="30" />
            <LeftImage Type="Normal" Path="scene3d/sky-orange.png" Plist="" />
            <RightImage Type="Normal" Path="scene3d/sky-orange.png" Plist="" />
            <UpImage Type="Normal" Path="scene3d/sky-orange.png" Plist="" />
            <DownImage Type="Normal" Path="scene3d/sky-orange.png" Plist="" />
            <ForwardImage Type="Normal" Path="scene3d/sky-orange.png" Plist="" />
            <BackImage Type="Normal" Path="scene3d/sky-orange.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="sun" CameraFlagMode="2" Type="DIRECTIONAL" Flag="LIGHT1" Intensity="0.8" ctype="Light3DObjectData">
            <Rotation3D Y="180" />
          </AbstractNodeData>
          <AbstractNodeData Name="lamp" CameraFlagMode="2" Type="SPOT" Flag="LIGHT2" Range="40" OuterAngle="60" Enable="False" ctype="Light3DObjectData">
            <Position3D X="2" Y="3" Z="4" />
          </AbstractNodeData>
          <AbstractNodeData Name="bulb" Type="POINT" Flag="LIGHT3" ctype="Light3DObjectData" />
          <AbstractNodeData Name="fill" Type="AMBIENT" Intensity="0.25" ctype="Light3DObjectData" />
          <AbstractNodeData Name="walker" Alpha="200" CameraFlagMode="2" RunAction3D="True" LightFlag="LIGHT1" ctype="Sprite3DObjectData">
            <Position3D X="-1" Y="0" Z="-2" />
            <Rotation3D Y="45" />
            <Scale3D X="2" Y="2" Z="2" />
            <CColor A="255" R="255" G="128" B="64" />
            <FileData Type="Normal" Path="walk.c3t" />
          </AbstractNodeData>
          <AbstractNodeData Name="flipped" IsFlipped="True" VisibleForFrame="False" ctype="Sprite3DObjectData">
            <FileData Type="Default" Path="walk.c3t" />
          </AbstractNodeData>
          <AbstractNodeData Name="fire" CameraFlagMode="2" ctype="Particle3DObjectData">
            <Position3D X="0" Y="2" Z="0" />
            <FileData Type="Normal" Path="scripts/flame.pu" />
          </AbstractNodeData>
          <AbstractNodeData Name="anchor" Tag="9" UserData="group" ctype="Node3DObjectData">
            <Position3D X="5" Y="6" Z="7" />
          </AbstractNodeData>
        </Children>
        <LeftImage Type="Normal" Path="scene3d/sky-blue.png" Plist="" />
        <RightImage Type="Normal" Path="scene3d/sky-blue.png" Plist="" />
        <UpImage Type="Normal" Path="scene3d/sky-blue.png" Plist="" />
        <DownImage Type="Normal" Path="scene3d/sky-blue.png" Plist="" />
        <ForwardImage Type="Normal" Path="scene3d/sky-blue.png" Plist="" />
        <BackImage Type="Normal" Path="scene3d/sky-blue.png" Plist="" />
      </ObjectData>
    </Content>
  </Content>
</GameFile>
