<GameFile>
  <PropertyGroup Name="nocontent" Version="9.9" />
  <Content ctype="GameProjectContent">
    <Content ctype="NotTheInnerOne">
      <ObjectData Name="x" ctype="GameNodeObjectData" />
    </Content>
  </Content>
</GameFile>
