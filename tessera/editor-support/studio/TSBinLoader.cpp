/*
 * Loads the container body into one owned buffer and hands out nodes that point straight into it.
 * loadBinaryBuffer checks the header's sizes, copies or inflates the body, then has checkTree walk
 * the nodes from the root and checkNode test what each one refers to. The stExpBinNode accessors
 * take their offsets as already checked, so they need a successful load and a loader that outlives
 * its nodes. What a node's fields mean follows from the signs of its two indices.
 */
#include "tessera/editor-support/studio/TSBinLoader.h"

#include <cstring>
#include <vector>
#include <zlib.h>

#include "tessera/core/TSLog.h"

namespace studio {

namespace {
constexpr size_t kBinLoaderHeaderSize = 88;
constexpr size_t kBinLoaderNodeSize = sizeof(stExpBinNode);
constexpr uint32_t kBinLoaderDescriptorSize = 12;
constexpr uint32_t kBinLoaderAttributeSize = 8;
// Compared after an integer division, so the limit is slightly loose: 10 compressed bytes allow a
// body of up to 11 * 1032 - 1 = 11351 bytes.
constexpr uint32_t kBinLoaderMaxInflateRatio = 1032;

uint32_t binLoaderWord(const char* at)
{
    // Copied with memcpy because the position may not be aligned for a uint32_t. The bytes are
    // taken in the host's order.
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// Whether [offset, offset + length) lies inside a region of `size` bytes, without overflow.
bool binLoaderInside(uint64_t offset, uint64_t length, uint64_t size)
{
    // Subtracting avoids a sum that could wrap. For offset 90, length 16 and size 100, the first
    // test holds, but 16 <= 10 fails.
    return offset <= size && length <= size - offset;
}

enum BinLoaderKind { kBinMember, kBinObject, kBinArray, kBinFreeValue };

BinLoaderKind binLoaderKind(const stExpBinNode* node)
{
    // The signs alone decide: indices (2, 0) make a member, (2, -1) an object, (-1, 0) a free
    // value and (-1, -1) an array.
    if (node->objectIndex >= 0) return node->attributeIndex >= 0 ? kBinMember : kBinObject;
    return node->attributeIndex >= 0 ? kBinFreeValue : kBinArray;
}

// The boolean tags are not trusted: the value text decides.
int binLoaderTypeOf(int tagType, const char* value)
{
    // Tag 2 with the text "0" gives 1, and tag 1 with the text "1" gives 2.
    if (tagType == 1 || tagType == 2) return value[0] == '0' ? 1 : 2;
    return tagType;
}
} // namespace

bool BinLoader::loadBinaryBuffer(const char* bytes, size_t size)
{
    if (_body != nullptr) return true;
    if (bytes == nullptr || size < kBinLoaderHeaderSize) {
        tessera::log("BinLoader: %zu bytes are too short for a container header", size);
        return false;
    }
    const uint32_t bodySize = binLoaderWord(bytes + 64);
    const uint32_t compressedSize = binLoaderWord(bytes + 68);
    // Cannot wrap below zero, since shorter input was refused above.
    const uint64_t available = size - kBinLoaderHeaderSize;
    if (bodySize < kBinLoaderNodeSize) {
        tessera::log("BinLoader: a body of %u bytes holds no root node", bodySize);
        return false;
    }
    // A compressed size of 0 marks a stored body, so then the body size itself must fit into the
    // bytes after the header.
    if ((compressedSize == 0 && bodySize > available) || compressedSize > available) {
        tessera::log("BinLoader: the header claims more bytes than the file's %zu", size);
        return false;
    }
    // Deflate expands at most about 1032 to 1: a larger claim is refused before allocating it.
    if (compressedSize != 0 && bodySize / kBinLoaderMaxInflateRatio > compressedSize) {
        tessera::log("BinLoader: %u bytes cannot inflate to the %u the header gives", compressedSize, bodySize);
        return false;
    }
    std::unique_ptr<char[]> body(new (std::nothrow) char[bodySize]);
    if (body == nullptr) {
        tessera::log("BinLoader: cannot allocate a body of %u bytes", bodySize);
        return false;
    }
    if (compressedSize == 0) {
        std::memcpy(body.get(), bytes + kBinLoaderHeaderSize, bodySize);
    } else {
        // Goes in as the buffer's capacity and comes back as the number of bytes written. A
        // smaller result is refused too, because the rest of the buffer would be uninitialised.
        uLongf inflated = bodySize;
        const int result = uncompress(reinterpret_cast<Bytef*>(body.get()), &inflated,
                                      reinterpret_cast<const Bytef*>(bytes + kBinLoaderHeaderSize), compressedSize);
        if (result != Z_OK || inflated != bodySize) {
            tessera::log("BinLoader: the body does not inflate to the %u bytes the header gives", bodySize);
            return false;
        }
    }

    // The members are set before the tree is checked because checkTree reads through them; a
    // failure below resets the body, its size and the root.
    _body = std::move(body);
    _bodySize = bodySize;
    _attributeTableOffset = binLoaderWord(bytes + 76);
    _nodeArrayOffset = binLoaderWord(bytes + 80);
    _stringPoolOffset = binLoaderWord(bytes + 84);
    // The attribute table may start right at the body's end, but the string pool needs at least
    // one byte, as every node refers to a terminated string. The alignment test keeps the cast
    // below valid: with 4-byte alignment, offset 90 is refused because 90 % 4 is 2.
    const bool regionsFit = _attributeTableOffset <= bodySize && _stringPoolOffset < bodySize &&
                            _nodeArrayOffset % alignof(stExpBinNode) == 0 &&
                            binLoaderInside(_nodeArrayOffset, kBinLoaderNodeSize, bodySize);
    if (regionsFit) _rootNode = reinterpret_cast<stExpBinNode*>(_body.get() + _nodeArrayOffset);
    if (!regionsFit || !checkTree()) {
        tessera::log("BinLoader: the container is damaged; it is refused");
        _body.reset();
        _bodySize = 0;
        _rootNode = nullptr;
        return false;
    }
    return true;
}

bool BinLoader::stringInBody(uint32_t poolOffset) const
{
    // Added in 64 bits so that two large offsets cannot wrap. The search for a terminator then
    // ensures that later C-string reads stop inside the body.
    const uint64_t start = static_cast<uint64_t>(_stringPoolOffset) + poolOffset;
    if (start >= _bodySize) return false;
    return std::memchr(_body.get() + start, '\0', _bodySize - start) != nullptr;
}

const char* BinLoader::descriptorName(int objectIndex) const
{
    // Descriptors start at the body's first byte: index 3 lies at byte 36, and its name offset at
    // byte 40.
    const uint64_t record = static_cast<uint64_t>(objectIndex) * kBinLoaderDescriptorSize;
    if (!binLoaderInside(record, kBinLoaderDescriptorSize, _bodySize)) return nullptr;
    const uint32_t name = binLoaderWord(_body.get() + record + 4);
    return stringInBody(name) ? stringAt(name) : nullptr;
}

const uint8_t* BinLoader::attributeRecord(int objectIndex, int attributeIndex) const
{
    const uint64_t descriptor = static_cast<uint64_t>(objectIndex) * kBinLoaderDescriptorSize;
    if (!binLoaderInside(descriptor, kBinLoaderDescriptorSize, _bodySize)) return nullptr;
    // With the table at 200, a descriptor word of 16 and attribute index 2, the record starts at
    // 200 + 16 + 2 * 8 = 232.
    const uint64_t record = static_cast<uint64_t>(_attributeTableOffset) +
                            binLoaderWord(_body.get() + descriptor + 8) +
                            static_cast<uint64_t>(attributeIndex) * kBinLoaderAttributeSize;
    if (!binLoaderInside(record, kBinLoaderAttributeSize, _bodySize)) return nullptr;
    return reinterpret_cast<const uint8_t*>(_body.get() + record);
}

bool BinLoader::checkNode(const stExpBinNode* node) const
{
    // Checked for every kind, because getValue reads this text without asking for the kind.
    if (!stringInBody(node->valueOffset)) return false;
    switch (binLoaderKind(node)) {
    case kBinMember: {
        const uint8_t* attribute = attributeRecord(node->objectIndex, node->attributeIndex);
        if (attribute == nullptr) return false;
        // The letters N to T map to 0 to 6, the type numbers getType returns; S, for example,
        // gives 5, a string. Any other byte is refused.
        const int tag = static_cast<int8_t>(attribute[0]) - 'N';
        return tag >= 0 && tag <= 6 && stringInBody(binLoaderWord(reinterpret_cast<const char*>(attribute) + 4));
    }
    case kBinObject:
        return descriptorName(node->objectIndex) != nullptr;
    case kBinArray:
        return true;
    case kBinFreeValue:
        // Here the count byte is a type and the child offset points to a name, so they are checked
        // as such and not as a child range.
        return node->childCount <= 6 && stringInBody(node->childOffset);
    }
    return false;
}

bool BinLoader::checkTree() const
{
    const char* nodes = _body.get() + _nodeArrayOffset;
    const uint64_t nodeBytes = _bodySize - _nodeArrayOffset;
    // Every node is reached at most once and children lie after their parent, so the tree
    // cannot loop and a reader's walk stays linear in the file size.
    std::vector<bool> reached(static_cast<size_t>(nodeBytes / kBinLoaderNodeSize), false);
    // Holds byte offsets from the node array, with 0 for the root. An explicit stack keeps deep
    // trees from using up the call stack.
    std::vector<uint32_t> pending{0};
    // This entry exists because the load has already checked that one whole node fits.
    reached[0] = true;
    while (!pending.empty()) {
        const uint32_t at = pending.back();
        pending.pop_back();
        const auto* node = reinterpret_cast<const stExpBinNode*>(nodes + at);
        if (!checkNode(node)) return false;
        const int count = node->getChildNum();
        if (count == 0) continue;
        // A parent at 32 with three children at 48 needs bytes 48 to 95 of the array. Multiples of
        // 16 also make the division below give an exact node index.
        const uint32_t first = node->childOffset;
        if (first % kBinLoaderNodeSize != 0 || first <= at ||
            !binLoaderInside(first, static_cast<uint64_t>(count) * kBinLoaderNodeSize, nodeBytes)) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const uint32_t child = first + static_cast<uint32_t>(i * kBinLoaderNodeSize);
            if (reached[child / kBinLoaderNodeSize]) return false;
            reached[child / kBinLoaderNodeSize] = true;
            pending.push_back(child);
        }
    }
    return true;
}

int stExpBinNode::getType(const BinLoader* loader) const
{
    const char* value = loader->stringAt(valueOffset);
    switch (binLoaderKind(this)) {
    case kBinMember:
        return binLoaderTypeOf(static_cast<int8_t>(loader->attributeRecord(objectIndex, attributeIndex)[0]) - 'N',
                               value);
    case kBinObject:
        return 3;
    case kBinArray:
        return 4;
    case kBinFreeValue:
        return binLoaderTypeOf(childCount, value);
    }
    return 0;
}

const char* stExpBinNode::getName(const BinLoader* loader) const
{
    switch (binLoaderKind(this)) {
    case kBinMember:
        return loader->stringAt(
            binLoaderWord(reinterpret_cast<const char*>(loader->attributeRecord(objectIndex, attributeIndex)) + 4));
    case kBinObject: {
        const char* value = loader->stringAt(valueOffset);
        // An object's own text comes first as its name and the descriptor's name is the fallback,
        // which checkNode has found to be non-null.
        return value[0] != '\0' ? value : loader->descriptorName(objectIndex);
    }
    case kBinArray:
        return loader->stringAt(valueOffset);
    case kBinFreeValue:
        return loader->stringAt(childOffset);
    }
    return "";
}

const char* stExpBinNode::getValue(BinLoader* loader) const
{
    // The pointer is writable because the text is changed in the pool itself. Testing the type
    // leaves a real null value, type 0, with its text "null".
    char* value = loader->_body.get() + loader->_stringPoolOffset + valueOffset;
    if (std::strcmp(value, "null") == 0 && getType(loader) == 5) value[0] = '\0';
    return value;
}

int stExpBinNode::getChildNum() const
{
    return binLoaderKind(this) == kBinFreeValue ? 0 : childCount;
}

stExpBinNode* stExpBinNode::getChildArray(const BinLoader* loader) const
{
    // Only meaningful when getChildNum is above 0, and that count is its bound; in a free value
    // node the offset belongs to a string.
    return reinterpret_cast<stExpBinNode*>(loader->_body.get() + loader->_nodeArrayOffset + childOffset);
}

} // namespace studio
