#!/usr/bin/python3
"""Writes the older binary editor container from a JSON document.

    tools/make_bin_container.py INPUT.json OUTPUT.csb [--deflate]

Objects that share one member layout (keys and value kinds, in order) share one descriptor.
A "__class" member names an object's descriptor (default "object") and is not written as a
member. Numbers and booleans become text ("0"/"1" for booleans). The node array is laid out
breadth first, so the children of every node are consecutive and follow their parent.
"""
import json
import struct
import sys
import zlib

HEADER_SIZE = 88
TAGS = {type(None): 'N', dict: 'Q', list: 'R', str: 'S'}


def tag_of(value):
    if value is True:
        return 'P'
    if value is False:
        return 'O'
    if isinstance(value, (int, float)):
        return 'T'
    return TAGS[type(value)]


def text_of(value):
    if value is None:
        return ''
    if value is True:
        return '1'
    if value is False:
        return '0'
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, str):
        return value
    return ''


class Writer:
    def __init__(self):
        self.strings = {}
        self.pool = bytearray()
        self.descriptors = []  # (name offset, attribute list offset)
        self.descriptor_keys = {}
        self.attributes = bytearray()
        self.nodes = []  # [object index, attribute index, count or type, value, child or name]

    def string(self, text):
        if text not in self.strings:
            self.strings[text] = len(self.pool)
            self.pool += text.encode('utf-8') + b'\0'
        return self.strings[text]

    def descriptor(self, obj):
        name = obj.get('__class', 'object')
        members = [(k, tag_of(v)) for k, v in obj.items() if k != '__class']
        key = (name, tuple(members))
        if key not in self.descriptor_keys:
            self.descriptor_keys[key] = len(self.descriptors)
            self.descriptors.append((self.string(name), len(self.attributes)))
            for member, tag in members:
                self.attributes += struct.pack('<b3xI', ord(tag), self.string(member))
        return self.descriptor_keys[key]

    def children_of(self, value):
        if isinstance(value, dict):
            index = self.descriptor(value)
            return [(index, i, v) for i, (k, v) in enumerate(
                (k, v) for k, v in value.items() if k != '__class')]
        if isinstance(value, list):
            return [(None, None, v) for v in value]
        return []

    def build(self, root):
        self.string('')
        if not isinstance(root, dict):
            raise SystemExit('the document root must be an object')
        # Each queued entry: node slot, value.
        self.nodes.append([self.descriptor(root), -1, 0, self.string(''), 0])
        queue = [(0, root)]
        while queue:
            slot, value = queue.pop(0)
            children = self.children_of(value)
            if not children:
                continue
            if len(children) > 255:
                raise SystemExit('a node holds at most 255 children')
            self.nodes[slot][2] = len(children)
            self.nodes[slot][4] = len(self.nodes) * 16
            for object_index, attribute_index, child in children:
                text = self.string(text_of(child))
                if object_index is not None:  # a member of an object
                    node = [object_index, attribute_index, 0, text, 0]
                elif isinstance(child, dict):
                    node = [self.descriptor(child), -1, 0, text, 0]
                elif isinstance(child, list):
                    node = [-1, -1, 0, text, 0]
                else:  # a free value: its type in the count byte, its name empty
                    node = [-1, 0, ord(tag_of(child)) - ord('N'), text, self.string('')]
                self.nodes.append(node)
                queue.append((len(self.nodes) - 1, child))

    def body(self):
        descriptors = b''.join(struct.pack('<III', 0, n, a) for n, a in self.descriptors)
        attribute_offset = len(descriptors)
        node_offset = attribute_offset + len(self.attributes)
        node_offset += (-node_offset) % 16
        nodes = b''.join(struct.pack('<hhB3xII', *n) for n in self.nodes)
        string_offset = node_offset + len(nodes)
        body = bytearray(descriptors) + self.attributes
        body += b'\0' * (node_offset - len(body))
        body += nodes + self.pool
        return bytes(body), attribute_offset, node_offset, string_offset


def write_container(document, deflate):
    writer = Writer()
    writer.build(document)
    body, attributes, nodes, strings = writer.body()
    stored = zlib.compress(body, 9) if deflate else body
    header = b'\0' * 64 + struct.pack('<IIIIII', len(body), len(stored) if deflate else 0, 0,
                                      attributes, nodes, strings)
    return header + stored


def main():
    args = [a for a in sys.argv[1:] if a != '--deflate']
    if len(args) != 2:
        raise SystemExit(__doc__)
    with open(args[0], encoding='utf-8') as source:
        document = json.load(source)
    with open(args[1], 'wb') as out:
        out.write(write_container(document, '--deflate' in sys.argv[1:]))


if __name__ == '__main__':
    main()
