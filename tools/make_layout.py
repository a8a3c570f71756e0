#!/usr/bin/python3
"""Writes a csb layout from a JSON description, with the builders flatc --python makes from the
csb schema.

    tools/make_layout.py DESCRIPTION.json OUTPUT.csb [--schema TSCsbSchema.fbs] [--flatc flatc]

The description: {"textures": [plist ...], "texturePngs": [png ...], "nodeTree": NODE}, where
NODE is {"classname": ..., "customClassName": ..., "options": {...}, "children": [NODE ...]}.
A node's options are the fields of its class's table ("Button" -> ButtonOptions, "Panel" ->
PanelOptions, "Node" -> WidgetOptions, "Sprite3D" -> Sprite3DOptions ...) by their schema names.
Nested tables (widgetOptions, nodeOptions, node3DOptions, the resources, layoutComponent) are
objects; structs are lists of their members in schema order (color is [a, r, g, b], position3D
is [x, y, z]). Options.data is declared WidgetOptions, but the builders
take any table's offset, so each node's data is the table of its own class.
"""
import argparse
import importlib
import json
import os
import subprocess
import sys
import tempfile

import flatbuffers

OPTIONS_TABLES = {
    'Node': 'WidgetOptions', 'Widget': 'WidgetOptions', 'SingleNode': 'SingleNodeOptions',
    'Sprite': 'SpriteOptions', 'Particle': 'ParticleSystemOptions', 'GameMap': 'GameMapOptions',
    'ProjectNode': 'ProjectNodeOptions', 'SimpleAudio': 'ComAudioOptions',
    'Button': 'ButtonOptions', 'TextButton': 'ButtonOptions', 'ImageView': 'ImageViewOptions',
    'Text': 'TextOptions', 'Label': 'TextOptions', 'Panel': 'PanelOptions', 'Layout': 'PanelOptions',
    'ScrollView': 'ScrollViewOptions', 'ListView': 'ListViewOptions', 'PageView': 'PageViewOptions',
    'Node3D': 'Node3DOptions', 'Sprite3D': 'Sprite3DOptions', 'Particle3D': 'Particle3DOptions',
    'UserCamera': 'UserCameraOptions', 'Light3D': 'Light3DOptions', 'GameNode3D': 'GameNode3DOptions',
    'CheckBox': 'CheckBoxOptions', 'Slider': 'SliderOptions', 'LoadingBar': 'LoadingBarOptions',
    'TextField': 'TextFieldOptions', 'TextAtlas': 'TextAtlasOptions', 'LabelAtlas': 'TextAtlasOptions',
    'TextBMFont': 'TextBMFontOptions', 'LabelBMFont': 'TextBMFontOptions',
}

NESTED_TABLES = {
    'widgetOptions': 'WidgetOptions', 'nodeOptions': 'WidgetOptions', 'layoutComponent': 'LayoutComponentTable',
    'normalData': 'ResourceData', 'pressedData': 'ResourceData', 'disabledData': 'ResourceData',
    'fontResource': 'ResourceData', 'fileNameData': 'ResourceData', 'backGroundImageData': 'ResourceData',
    'node3DOptions': 'Node3DOptions', 'fileData': 'ResourceData', 'leftFileData': 'ResourceData',
    'rightFileData': 'ResourceData', 'upFileData': 'ResourceData', 'downFileData': 'ResourceData',
    'forwardFileData': 'ResourceData', 'backFileData': 'ResourceData',
    'backGroundBoxData': 'ResourceData', 'backGroundBoxSelectedData': 'ResourceData',
    'frontCrossData': 'ResourceData', 'backGroundBoxDisabledData': 'ResourceData',
    'frontCrossDisabledData': 'ResourceData', 'barFileNameData': 'ResourceData', 'ballNormalData': 'ResourceData',
    'ballPressedData': 'ResourceData', 'ballDisabledData': 'ResourceData', 'progressBarData': 'ResourceData',
    'textureData': 'ResourceData', 'charMapFileData': 'ResourceData',
}

STRUCTS = {
    'rotationSkew': 'RotationSkew', 'position': 'Position', 'scale': 'Scale', 'anchorPoint': 'AnchorPoint',
    'color': 'Color', 'textColor': 'Color', 'outlineColor': 'Color', 'shadowColor': 'Color', 'bgColor': 'Color',
    'bgStartColor': 'Color', 'bgEndColor': 'Color', 'size': 'FlatSize', 'scale9Size': 'FlatSize',
    'innerSize': 'FlatSize', 'capInsets': 'CapInsets', 'colorVector': 'ColorVector', 'blendFunc': 'BlendFunc',
    'position3D': 'FlatVec3', 'rotation3D': 'FlatVec3', 'scale3D': 'FlatVec3',
}


class LayoutWriter:
    def __init__(self, package):
        self.package = package
        self.builder = flatbuffers.Builder(1024)

    def module(self, name):
        return importlib.import_module('studio.csb.' + name)

    def function(self, module, wanted):
        """The builder function of that name; the generator's capitals differ from the schema's."""
        for attribute in dir(module):
            if attribute.lower() == wanted.lower():
                return getattr(module, attribute)
        raise KeyError(wanted)

    def table(self, name, fields):
        """Builds one table: strings and nested tables first, then the table with its structs."""
        b = self.builder
        offsets = {}
        for key, value in fields.items():
            if isinstance(value, str):
                offsets[key] = b.CreateString(value)
            elif isinstance(value, dict):
                offsets[key] = self.table(NESTED_TABLES[key], value)
        m = self.module(name)
        getattr(m, name + 'Start')(b)
        for key, value in fields.items():
            add = self.function(m, name + 'Add' + key)
            if key in offsets:
                add(b, offsets[key])
            elif isinstance(value, list):
                add(b, getattr(self.module(STRUCTS[key]), 'Create' + STRUCTS[key])(b, *value))
            else:
                add(b, value)
        return getattr(m, name + 'End')(b)

    def strings(self, texts):
        b = self.builder
        offsets = [b.CreateString(t) for t in texts]
        b.StartVector(4, len(offsets), 4)
        for o in reversed(offsets):
            b.PrependUOffsetTRelative(o)
        return b.EndVector()

    def node(self, node):
        b = self.builder
        tree = self.module('NodeTree')
        children = [self.node(child) for child in node.get('children', [])]
        classname = node['classname']
        data = self.table(OPTIONS_TABLES[classname], node.get('options', {}))
        options = self.module('Options')
        options.OptionsStart(b)
        options.OptionsAddData(b, data)
        options_offset = options.OptionsEnd(b)
        name = b.CreateString(classname)
        custom = b.CreateString(node.get('customClassName', ''))
        tree.NodeTreeStartChildrenVector(b, len(children))
        for child in reversed(children):
            b.PrependUOffsetTRelative(child)
        children_offset = b.EndVector()
        tree.NodeTreeStart(b)
        tree.NodeTreeAddClassname(b, name)
        tree.NodeTreeAddChildren(b, children_offset)
        tree.NodeTreeAddOptions(b, options_offset)
        tree.NodeTreeAddCustomClassName(b, custom)
        return tree.NodeTreeEnd(b)

    def document(self, description):
        b = self.builder
        root = self.node(description['nodeTree'])
        textures = self.strings(description.get('textures', []))
        pngs = self.strings(description.get('texturePngs', []))
        version = b.CreateString(description.get('version', '1.0'))
        doc = self.module('CsbDocument')
        doc.CsbDocumentStart(b)
        doc.CsbDocumentAddVersion(b, version)
        doc.CsbDocumentAddTextures(b, textures)
        doc.CsbDocumentAddTexturePngs(b, pngs)
        doc.CsbDocumentAddNodeTree(b, root)
        b.Finish(doc.CsbDocumentEnd(b))
        return bytes(b.Output())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description='Writes a csb layout from a JSON description.')
    parser.add_argument('description')
    parser.add_argument('output')
    parser.add_argument('--schema', default=os.path.join(
        here, '..', 'tessera', 'editor-support', 'studio', 'timeline', 'TSCsbSchema.fbs'))
    parser.add_argument('--flatc', default='flatc')
    args = parser.parse_args()
    with open(args.description) as f:
        description = json.load(f)
    with tempfile.TemporaryDirectory() as package:
        subprocess.run([args.flatc, '--python', '--no-warnings', '-o', package, args.schema], check=True)
        sys.path.insert(0, package)
        data = LayoutWriter(package).document(description)
    with open(args.output, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
