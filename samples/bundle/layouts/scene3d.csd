<GameFile>
  <PropertyGroup Name="scene3d" Type="Scene" ID="sample-scene3d" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="0" Speed="1.0000" />
      <ObjectData Name="scene3d" ctype="GameNode3DObjectData" SkyBoxEnabled="True" skyBoxMask="1">
        <Children>
          <AbstractNodeData Name="eye" CameraFlagMode="2" Fov="60" UserCameraFlagMode="USER1" ctype="UserCameraObjectData">
            <Position3D X="0" Y="0" Z="10" />
            <ClipPlane X="1" Y="100" />
          </AbstractNodeData>
          <AbstractNodeData Name="sun" CameraFlagMode="2" Type="DIRECTIONAL" Flag="LIGHT1" Intensity="1" ctype="Light3DObjectData">
            <Rotation3D X="0" Y="180" Z="0" />
          </AbstractNodeData>
          <AbstractNodeData Name="cube" CameraFlagMode="2" LightFlag="LIGHT1" ctype="Sprite3DObjectData">
            <Rotation3D X="20" Y="30" Z="0" />
            <FileData Type="Normal" Path="models/cube.c3b" />
          </AbstractNodeData>
        </Children>
        <LeftImage Type="Normal" Path="world/sky3d.png" Plist="" />
        <RightImage Type="Normal" Path="world/sky3d.png" Plist="" />
        <UpImage Type="Normal" Path="world/sky3d.png" Plist="" />
        <DownImage Type="Normal" Path="world/sky3d.png" Plist="" />
        <ForwardImage Type="Normal" Path="world/sky3d.png" Plist="" />
        <BackImage Type="Normal" Path="world/sky3d.png" Plist="" />
      </ObjectData>
    </Content>
  </Content>
</GameFile>
