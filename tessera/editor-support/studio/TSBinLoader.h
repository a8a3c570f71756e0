#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// The older binary editor container: an 88-byte header and a body (stored or zlib-deflated) of
// object descriptors, attribute records, 16-byte nodes and a string pool. The nodes form a
// tree shaped like the JSON document the editor would have written; every value is text.
namespace studio {

class BinLoader;

// One node, read in place inside the loader's body.
//   offset 0  i16 object index      (descriptor table; negative: none)
//   offset 2  i16 attribute index   (descriptor's attribute list; negative: none)
//   offset 4  u8  child count, or the type of a free value node
//   offset 8  u32 string-pool offset of the value text
//   offset 12 u32 byte offset of the first child from the node array's start, or the
//                 string-pool offset of a free value node's name
struct stExpBinNode {
    int16_t objectIndex;
    int16_t attributeIndex;
    uint8_t childCount;
    uint8_t unused[3];
    uint32_t valueOffset;
    uint32_t childOffset;

    // 0 null, 1 false, 2 true, 3 object, 4 array, 5 string, 6 number.
    int getType(const BinLoader* loader) const;
    const char* getName(const BinLoader* loader) const;
    // Never null. A string whose text is "null" reads as the empty string from then on.
    const char* getValue(BinLoader* loader) const;
    // 0 for a free value node, whose count byte holds its type.
    int getChildNum() const;
    stExpBinNode* getChildArray(const BinLoader* loader) const;
};
static_assert(sizeof(stExpBinNode) == 16, "container nodes are 16 bytes");

class BinLoader {
public:
    BinLoader() = default;
    BinLoader(const BinLoader&) = delete;
    BinLoader& operator=(const BinLoader&) = delete;

    // Reads a whole container file. Every offset, index, child range and string is checked
    // against the body first: a bad container is refused (false and a log line) and nothing is
    // kept. A second call on a loaded loader keeps the first body and returns true.
    bool loadBinaryBuffer(const char* bytes, size_t size);

    stExpBinNode* getRootNode() const { return _rootNode; }
    bool isLoaded() const { return _body != nullptr; }

private:
    friend struct stExpBinNode;
    bool checkTree() const;
    bool checkNode(const stExpBinNode* node) const;
    bool stringInBody(uint32_t poolOffset) const;
    const char* stringAt(uint32_t poolOffset) const { return _body.get() + _stringPoolOffset + poolOffset; }
    const char* descriptorName(int objectIndex) const;
    // The tag letter's record of a member node, or null.
    const uint8_t* attributeRecord(int objectIndex, int attributeIndex) const;

    std::unique_ptr<char[]> _body;
    uint32_t _bodySize = 0;
    uint32_t _attributeTableOffset = 0;
    uint32_t _nodeArrayOffset = 0;
    uint32_t _stringPoolOffset = 0;
    stExpBinNode* _rootNode = nullptr;
};

} // namespace studio
