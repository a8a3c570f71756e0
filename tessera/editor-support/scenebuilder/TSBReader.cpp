/*
 * Decodes a binary scene document into a graph of nodes with their animations. Loading by file
 * name or from data ends in readDocument, which reads the header, the string table, the sequences
 * and then the node records, each record followed by its children. Reads share one position in the
 * bytes, so they must follow the order of the format exactly. The first error sets _failed, after
 * which the basic reads return zero or empty values until the callers give up. An embedded file
 * gets a child reader with its own animation manager, while the outermost reader hands the
 * managers to the document roots at the end.
 */
#include "tessera/editor-support/scenebuilder/TSBReader.h"

#include <cstdio>
#include <cstring>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/editor-support/scenebuilder/TSBNodeLoader.h"
#include "tessera/editor-support/scenebuilder/TSBNodeLoaderLibrary.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace tessera {
namespace scenebuilder {

namespace {
constexpr uint32_t kTsbReaderMagic = 0x74736269;  // "ibst" read little-endian
}

// Follows the two-step pattern of construct, then init. A failed init releases the object at once
// and gives null, so a caller never sees a half-made placeholder.
TSBFile* TSBFile::create()
{
    auto* file = new TSBFile();
    if (!file->init()) {
        file->release();
        return nullptr;
    }
    return autoreleased(file);
}

TSBFile::~TSBFile()
{
    if (_fileNode != nullptr) _fileNode->release();
}

// Retains the new node before letting go of the old one. In the other order, setting the node
// already held could destroy it in between.
void TSBFile::setFileNode(Node* node)
{
    if (node != nullptr) node->retain();
    if (_fileNode != nullptr) _fileNode->release();
    _fileNode = node;
}

// A null library means the shared one. The library is retained here and released in the
// destructor, while the assigner, resolver and listener are kept without a retain and so have to
// outlive the reader.
TSBReader::TSBReader(NodeLoaderLibrary* library, TSBMemberVariableAssigner* memberVariableAssigner,
                     TSBSelectorResolver* selectorResolver, NodeLoaderListener* nodeLoaderListener)
    : _nodeLoaderListener(nodeLoaderListener),
      _memberVariableAssigner(memberVariableAssigner),
      _selectorResolver(selectorResolver)
{
    _nodeLoaderLibrary = library != nullptr ? library : NodeLoaderLibrary::getInstance();
    _nodeLoaderLibrary->retain();
    createAnimationManager();
}

// Makes the reader for an embedded file. It takes over the settings and the sheets already loaded,
// so those are not loaded again, but gets an animation manager of its own. Owner, data, file name
// and nesting base are not taken over here: loadSubFile sets them afterwards.
TSBReader::TSBReader(TSBReader* parentReader)
    : _loadedSpriteSheets(parentReader->_loadedSpriteSheets),
      _nodeLoaderLibrary(parentReader->_nodeLoaderLibrary),
      _nodeLoaderListener(parentReader->_nodeLoaderListener),
      _memberVariableAssigner(parentReader->_memberVariableAssigner),
      _selectorResolver(parentReader->_selectorResolver),
      _tsbRootPath(parentReader->_tsbRootPath)
{
    _nodeLoaderLibrary->retain();
    createAnimationManager();
}

// The cast picks the constructor that takes a library; a bare nullptr would fit the parent-reader
// constructor just as well and be ambiguous.
TSBReader::TSBReader() : TSBReader(static_cast<NodeLoaderLibrary*>(nullptr)) {}

TSBReader::~TSBReader()
{
    if (_owner != nullptr) _owner->release();
    if (_nodeLoaderLibrary != nullptr) _nodeLoaderLibrary->release();
    if (_animationManager != nullptr) _animationManager->release();
}

// The window size is only the starting value. Loading replaces it with the size given by the
// caller or, for an embedded file, with that of its container.
void TSBReader::createAnimationManager()
{
    setAnimationManager(TSBAnimationManager::create());
    _animationManager->setRootContainerSize(EngineServices::getInstance()->getWinSize());
}

// Retain comes before release so that passing the current manager again does not destroy it.
void TSBReader::setAnimationManager(TSBAnimationManager* manager)
{
    if (manager != nullptr) manager->retain();
    if (_animationManager != nullptr) _animationManager->release();
    _animationManager = manager;
}

// loadSubFile pairs these nodes with _ownerOutletNames by position, so a name and its node have to
// be added together. The callback lists work the same way.
void TSBReader::addOwnerOutletNode(Node* node)
{
    if (node != nullptr) _ownerOutletNodes.pushBack(node);
}

void TSBReader::addOwnerCallbackNode(Node* node)
{
    if (node != nullptr) _ownerCallbackNodes.pushBack(node);
}

ValueVector TSBReader::getOwnerOutletNames() const
{
    ValueVector names;
    for (const auto& name : _ownerOutletNames) names.push_back(Value(name));
    return names;
}

ValueVector TSBReader::getOwnerCallbackNames() const
{
    ValueVector names;
    for (const auto& name : _ownerCallbackNames) names.push_back(Value(name));
    return names;
}

// Callbacks aimed at the document go to its animation manager. Those aimed at the owner stay in
// the reader, from where loadSubFile can pass them up to the parent reader.
void TSBReader::addDocumentCallbackName(const std::string& name) { _animationManager->addDocumentCallbackName(name); }
void TSBReader::addDocumentCallbackNode(Node* node) { _animationManager->addDocumentCallbackNode(node); }
void TSBReader::addDocumentCallbackControlEvents(int mask) { _animationManager->addDocumentCallbackControlEvents(mask); }

// ---- decoding ----

void TSBReader::fail(const std::string& message)
{
    // Only the first error is logged, with the position where it arose; later ones would merely
    // follow from it.
    if (_failed) return;
    _failed = true;
    log("%s (file '%s', offset %d)", message.c_str(), _fileName.c_str(), _currentByte);
}

// Takes the bits of a byte from the lowest to the highest: 0x14 gives 0, 0, 1, 0, 1, 0, 0, 0. On
// failure it returns false, which looks like a zero bit, so callers have to check _failed as well.
bool TSBReader::readBit()
{
    if (_failed) return false;
    if (_currentByte >= _size) {
        fail("TSBReader: read past the end of the data");
        return false;
    }
    bool bit = (_bytes[_currentByte] & (1u << _currentBit)) != 0;
    if (++_currentBit >= 8) {
        _currentBit = 0;
        ++_currentByte;
    }
    return bit;
}

// Reads n zero bits, a one, and n further bits; the one and the bits after it form a number of at
// least 1. The byte 0x14 gives two zeros, then 1, 0, 1, which is 5. Unsigned, that means 5 - 1 =
// 4. Signed, odd numbers are positive or zero and even ones negative: 1, 2, 3, 4, 5 stand for 0,
// -1, 1, -2, 2.
int TSBReader::readCodedInt(bool isSigned)
{
    int zeros = 0;
    while (!_failed && !readBit()) {
        if (_failed) return 0;
        // 63 zeros and the leading one already fill the 64 bits of value. The limit also ends the
        // loop early on a long run of zero bytes.
        if (++zeros > 63) {
            fail("TSBReader: coded integer longer than 64 bits");
            return 0;
        }
    }
    if (_failed) return 0;
    uint64_t value = 1;
    for (int i = 0; i < zeros; ++i) {
        value = (value << 1) | (readBit() ? 1u : 0u);
    }
    if (_failed) return 0;
    // A coded integer takes whole bytes: the rest of its last byte is skipped. The raw reads index
    // by _currentByte alone and rely on this.
    if (_currentBit != 0) {
        _currentBit = 0;
        ++_currentByte;
    }
    uint64_t result;
    if (!isSigned) {
        result = value - 1;
    } else if ((value & 1) == 0) {
        result = static_cast<uint64_t>(-static_cast<int64_t>(value / 2));
    } else {
        result = (value - 1) / 2;
    }
    // Keeps the low 32 bits, so a large unsigned number comes out negative: 4294967295 becomes -1.
    // This is why readStringRef and readCount test for values below zero.
    return static_cast<int>(static_cast<uint32_t>(result));
}

unsigned char TSBReader::readRawByte()
{
    if (_failed) return 0;
    if (_currentByte >= _size) {
        fail("TSBReader: read past the end of the data");
        return 0;
    }
    return _bytes[_currentByte++];
}

bool TSBReader::readBoolByte()
{
    return readRawByte() != 0;
}

// A leading type byte keeps common values short: 0, 1, -1 and 0.5 need nothing more, and whole
// numbers follow as a signed coded integer. The bytes 04 14 give 2.0, for instance. Any other type
// is followed by the four bytes of the float.
float TSBReader::readCodedFloat()
{
    unsigned char type = readRawByte();
    if (_failed) return 0;
    switch (type) {
    case 0: return 0.0f;
    case 1: return 1.0f;
    case 2: return -1.0f;
    case 3: return 0.5f;
    case 4: return static_cast<float>(readCodedInt(true));
    default:
        if (_size - _currentByte < 4) {
            fail("TSBReader: read past the end of the data");
            return 0;
        }
        // Built byte by byte, lowest first, so the result does not depend on the byte order or
        // alignment of the machine. The memcpy then reinterprets the bits without breaking
        // aliasing rules. The bytes 00 00 80 3F give 1.0.
        uint32_t bits = static_cast<uint32_t>(_bytes[_currentByte]) | (static_cast<uint32_t>(_bytes[_currentByte + 1]) << 8) |
                        (static_cast<uint32_t>(_bytes[_currentByte + 2]) << 16) |
                        (static_cast<uint32_t>(_bytes[_currentByte + 3]) << 24);
        _currentByte += 4;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
}

// The length takes two bytes, highest first, unlike the floats: 01 02 means 258 bytes. The length
// is checked against the data left before any character is touched.
std::string TSBReader::readUTF8()
{
    if (_failed) return std::string();
    if (_size - _currentByte < 2) {
        fail("TSBReader: read past the end of the data");
        return std::string();
    }
    int length = _bytes[_currentByte] * 256 + _bytes[_currentByte + 1];
    if (_size - _currentByte - 2 < length) {
        fail("TSBReader: string length past the end of the data");
        return std::string();
    }
    const char* start = reinterpret_cast<const char*>(_bytes + _currentByte + 2);
    // The text ends at the first zero byte, yet the position moves on by the full length. With
    // length 5 and a zero as third byte, the text has two characters, but 7 bytes are consumed, so
    // the next read stays in step.
    const void* zero = std::memchr(start, 0, static_cast<size_t>(length));
    std::string text(start, zero != nullptr ? static_cast<const char*>(zero) - start : length);
    _currentByte += 2 + length;
    return text;
}

// Names in the records are indexes into the table filled by readStringTable, which therefore has
// to be read first. An index out of range fails the whole document.
std::string TSBReader::readStringRef()
{
    int index = readCodedInt(false);
    if (_failed) return std::string();
    if (index < 0 || static_cast<size_t>(index) >= _stringTable.size()) {
        fail("TSBReader: string reference " + std::to_string(static_cast<unsigned>(index)) +
             " outside the string table of " + std::to_string(_stringTable.size()));
        return std::string();
    }
    return _stringTable[static_cast<size_t>(index)];
}

// Each counted item takes at least one byte, so a count above the number of bytes left cannot be
// right. With 10 bytes left, 11 is refused before any loop or allocation depends on it.
int TSBReader::readCount()
{
    int count = readCodedInt(false);
    if (_failed) return 0;
    if (count < 0 || count > _size - _currentByte) {
        fail("TSBReader: count " + std::to_string(static_cast<unsigned>(count)) + " larger than the data left");
        return 0;
    }
    return count;
}

// ---- paths ----

std::string TSBReader::fileNamePart(const std::string& path)
{
    // Only a forward slash separates here: "ui/ok.png" gives "ok.png", and a name without a slash
    // comes back whole.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at the last dot, so "menu.a.b" becomes "menu.a"; without a dot the name is unchanged.
std::string TSBReader::stripExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

bool TSBReader::hasSuffix(const std::string& text, const std::string& suffix)
{
    // The length test has to come first: with a shorter text the subtraction would wrap around and
    // compare would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Refuses names that begin with a separator or have ".." as a whole segment, with either slash as
// separator. "a/../b" is refused, while "a..b/c" passes because neither segment equals "..". An
// empty name passes, which spriteFrameFor needs for its empty sheet.
bool TSBReader::acceptResourceName(const std::string& name) const
{
    bool refused = !name.empty() && (name[0] == '/' || name[0] == '\\');
    size_t start = 0;
    while (!refused && start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) refused = true;
        start = end + 1;
    }
    if (refused) log("TSBReader: refusing resource name '%s' in '%s': absolute or with '..'", name.c_str(), _fileName.c_str());
    return !refused;
}

// With a sheet, file is the name of a frame in it; without one, file is an image and the frame
// covers the whole texture. Null comes back for an empty or refused name, or when the image gives
// no texture.
SpriteFrame* TSBReader::spriteFrameFor(const std::string& sheet, const std::string& file)
{
    if (file.empty() || !acceptResourceName(file) || !acceptResourceName(sheet)) return nullptr;
    if (!sheet.empty()) {
        std::string sheetPath = _tsbRootPath + sheet;
        // Each sheet path is handed to the cache once per reader. The lookup below passes the
        // frame name alone, without the sheet, so equal frame names in two sheets are not told
        // apart by it.
        if (_loadedSpriteSheets.count(sheetPath) == 0) {
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheetPath);
            _loadedSpriteSheets.insert(sheetPath);
        }
        return SpriteFrameCache::getInstance()->getSpriteFrameByName(file);
    }
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(_tsbRootPath + file);
    if (texture == nullptr) return nullptr;
    Size size = texture->getContentSize();
    return SpriteFrame::createWithTexture(texture, Rect(0, 0, size.width, size.height));
}

// ---- records ----

bool TSBReader::readFileHeader()
{
    // Empty data is turned down without a log line, as it does not count as a damaged document.
    if (_bytes == nullptr || _size == 0) return false;
    if (_size < 4) {
        fail("TSBReader: read past the end of the data");
        return false;
    }
    uint32_t magic = static_cast<uint32_t>(_bytes[0]) | (static_cast<uint32_t>(_bytes[1]) << 8) |
                     (static_cast<uint32_t>(_bytes[2]) << 16) | (static_cast<uint32_t>(_bytes[3]) << 24);
    _currentByte = 4;
    if (magic != kTsbReaderMagic) return false;
    int version = readCodedInt(false);
    if (_failed) return false;
    // Only the exact version is read; neither older nor newer files are converted.
    if (version != kFileVersion) {
        log("WARNING! Incompatible tsbi file version (file: %d reader: %d)", version, kFileVersion);
        return false;
    }
    // This flag changes the layout of what follows, as each node record then carries a controller
    // name too. It has to be known before the first record is read.
    _scriptControlled = readRawByte() != 0;
    _animationManager->setScriptControlled(_scriptControlled);
    return !_failed;
}

bool TSBReader::readStringTable()
{
    // The order of the strings matters: readStringRef finds them by their position in the table.
    int count = readCount();
    for (int i = 0; i < count && !_failed; ++i) _stringTable.push_back(readUTF8());
    return !_failed;
}

// For each sequence come duration, name, own id and chained id, then its callback and sound
// keyframes. The chained id and the autoplay id are read as signed so that they can be -1, which
// for autoplay means that nothing starts by itself.
bool TSBReader::readSequenceList()
{
    int count = readCount();
    for (int i = 0; i < count && !_failed; ++i) {
        auto* sequence = TSBSequence::create();
        sequence->setDuration(readCodedFloat());
        sequence->setName(readStringRef());
        sequence->setSequenceId(readCodedInt(false));
        sequence->setChainedSequenceId(readCodedInt(true));
        if (!readCallbackKeyframesForSeq(sequence) || !readSoundKeyframesForSeq(sequence)) return false;
        _animationManager->getSequences().pushBack(sequence);
    }
    _animationManager->setAutoPlaySequenceId(readCodedInt(true));
    return !_failed;
}

bool TSBReader::readCallbackKeyframesForSeq(TSBSequence* sequence)
{
    int count = readCount();
    // A count of zero is valid: the sequence then simply gets no callback channel.
    if (_failed || count == 0) return !_failed;
    auto* channel = TSBSequenceProperty::create();
    for (int i = 0; i < count && !_failed; ++i) {
        float time = readCodedFloat();
        std::string name = readStringRef();
        int kind = readCodedInt(false);
        if (_failed) return false;
        auto* keyframe = TSBKeyframe::create();
        keyframe->setTime(time);
        keyframe->setValue(Value(ValueVector{Value(name), Value(kind)}));
        channel->getKeyframes().pushBack(keyframe);
        // Scripted documents also list each callback as text, kind first: kind 1 with name "onHit"
        // becomes "1:onHit".
        if (_scriptControlled) {
            _animationManager->getKeyframeCallbacks().push_back(Value(std::to_string(kind) + ":" + name));
        }
    }
    sequence->setCallbackChannel(channel);
    return !_failed;
}

// Same scheme as the callback keyframes, but the value holds file, pitch, pan and gain in that
// order. The file name is stored as read, without the root path or a name check.
bool TSBReader::readSoundKeyframesForSeq(TSBSequence* sequence)
{
    int count = readCount();
    if (_failed || count == 0) return !_failed;
    auto* channel = TSBSequenceProperty::create();
    for (int i = 0; i < count && !_failed; ++i) {
        float time = readCodedFloat();
        std::string file = readStringRef();
        float pitch = readCodedFloat();
        float pan = readCodedFloat();
        float gain = readCodedFloat();
        if (_failed) return false;
        auto* keyframe = TSBKeyframe::create();
        keyframe->setTime(time);
        keyframe->setValue(Value(ValueVector{Value(file), Value(pitch), Value(pan), Value(gain)}));
        channel->getKeyframes().pushBack(keyframe);
    }
    sequence->setSoundChannel(channel);
    return !_failed;
}

TSBKeyframe* TSBReader::readKeyframeRecord(int propertyType)
{
    auto* keyframe = TSBKeyframe::create();
    keyframe->setTime(readCodedFloat());
    int easing = readCodedInt(false);
    keyframe->setEasingType(easing);
    // Only easing types 2 to 7 are followed by an option. Reading it for another type, or leaving
    // it out for one of these, would shift all reads after it.
    if (easing >= 2 && easing <= 7) keyframe->setEasingOption(readCodedFloat());
    switch (static_cast<TSBPropertyType>(propertyType)) {
    case TSBPropertyType::POSITION:
    case TSBPropertyType::SCALE_LOCK:
    case TSBPropertyType::FLOAT_XY: {
        float x = readCodedFloat();
        float y = readCodedFloat();
        keyframe->setValue(Value(ValueVector{Value(x), Value(y)}));
        break;
    }
    case TSBPropertyType::DEGREES: keyframe->setValue(Value(readCodedFloat())); break;
    case TSBPropertyType::CHECK: keyframe->setValue(Value(readBoolByte())); break;
    case TSBPropertyType::SPRITEFRAME: {
        std::string sheet = readStringRef();
        std::string file = readStringRef();
        // After a failed read the names are empty or wrong, so no sheet or image is loaded for
        // them.
        if (!_failed) keyframe->setObject(spriteFrameFor(sheet, file));
        break;
    }
    case TSBPropertyType::BYTE: keyframe->setValue(Value(readRawByte())); break;
    case TSBPropertyType::COLOR3: {
        unsigned char r = readRawByte();
        unsigned char g = readRawByte();
        unsigned char b = readRawByte();
        keyframe->setValue(Value(ValueMap{{"r", Value(r)}, {"g", Value(g)}, {"b", Value(b)}}));
        break;
    }
    default:
        // A track of a type without keyframe values: the keyframe keeps a null value.
        break;
    }
    return _failed ? nullptr : keyframe;
}

// Reads one node and, by recursion, all its descendants. The order is fixed by the format: class
// and assignment, animation tracks, properties, children. Null means the document cannot be read
// further, and the caller gives up too. The node returned may be the root of an embedded file
// instead of the one the loader made.
Node* TSBReader::readNodeRecord(Node* parent, int depth)
{
    // Counts levels across embedded files, since _nestingBase holds the depth of the record that
    // embeds this file plus one. The separate flag lets loadSubFile tell this error from other
    // failures, which leave only an empty node behind.
    if (_nestingBase + depth > kMaxNestingDepth) {
        _nestingExceeded = true;
        fail("TSBReader: node records nested deeper than " + std::to_string(kMaxNestingDepth) + " levels");
        return nullptr;
    }
    // loadSubFile reads this while the node's properties are being read, so it has to be set
    // before them.
    _currentDepth = depth;
    std::string className = readStringRef();
    std::string controllerName;
    if (_scriptControlled) controllerName = readStringRef();
    // Kind 0 means no assignment, and then no name is stored. Kind 1 aims at the document root;
    // for the others, see the assignment step below.
    int assignKind = readCodedInt(false);
    std::string assignName = assignKind != 0 ? readStringRef() : std::string();
    if (_failed) return nullptr;

    NodeLoader* loader = _nodeLoaderLibrary->getLoader(className.c_str());
    if (loader == nullptr) {
        // The record's length is not stored: nothing after it can be read in step.
        fail("no corresponding node loader for " + className);
        return nullptr;
    }
    Node* node = loader->makeNode(parent, this);
    if (node == nullptr) {
        fail("TSBReader: the loader for " + className + " made no node");
        return nullptr;
    }
    // The first node made becomes the root, before its own assignment is handled, so a root can be
    // assigned to itself.
    if (_animationManager->getRootNode() == nullptr) _animationManager->setRootNode(node);
    if (_scriptControlled && node == _animationManager->getRootNode()) {
        _animationManager->setDocumentControllerName(controllerName);
    }

    // Collects the names of this node's animated properties in all sequences, so that they are at
    // hand while the loader reads the properties.
    _animatedProperties.reset(new std::set<std::string>());
    TSBAnimationManager::SequenceTracks tracks;
    int sequenceCount = readCount();
    for (int s = 0; s < sequenceCount && !_failed; ++s) {
        int sequenceId = readCodedInt(false);
        int trackCount = readCount();
        Map<std::string, TSBSequenceProperty*> byName;
        for (int t = 0; t < trackCount && !_failed; ++t) {
            auto* track = TSBSequenceProperty::create();
            track->setName(readStringRef());
            track->setType(readCodedInt(false));
            _animatedProperties->insert(track->getName());
            int keyframeCount = readCount();
            for (int k = 0; k < keyframeCount && !_failed; ++k) {
                if (TSBKeyframe* keyframe = readKeyframeRecord(track->getType())) track->getKeyframes().pushBack(keyframe);
            }
            byName.insert(track->getName(), track);
        }
        // Tracks are grouped by sequence id, then by property name. A sequence id that occurs
        // twice keeps only the later group.
        tracks[sequenceId] = byName;
    }
    if (_failed) return nullptr;
    if (sequenceCount > 0) _animationManager->addNodeTracks(node, tracks);

    loader->readProperties(node, parent, this);
    if (_failed) return nullptr;

    bool embedded = false;
    if (auto* placeholder = dynamic_cast<TSBFile*>(node)) {
        Node* fileNode = placeholder->getFileNode();
        if (fileNode != nullptr) {
            // The embedded root takes the placeholder's position, rotation, scale and tag in place
            // of its own, and is always made visible. Tracks registered for the placeholder move
            // along, or they would go on animating a node that is not in the graph.
            fileNode->setPosition(placeholder->getPosition());
            fileNode->setRotation(placeholder->getRotation());
            fileNode->setScaleX(placeholder->getScaleX());
            fileNode->setScaleY(placeholder->getScaleY());
            fileNode->setTag(placeholder->getTag());
            fileNode->setVisible(true);
            _animationManager->moveAnimationsFromNode(placeholder, fileNode);
            // The embedded root lives on: keep it while the placeholder lets go of it.
            fileNode->retain();
            fileNode->autorelease();
            placeholder->setFileNode(nullptr);
            if (_animationManager->getRootNode() == placeholder) _animationManager->setRootNode(fileNode);
            node = fileNode;
            embedded = true;
        }
    }

    if (assignKind != 0) {
        // Scripted documents only record names and nodes in parallel lists. Otherwise the node is
        // assigned right away to the root (kind 1) or the owner (kind 2); another kind, or no
        // owner, leaves it unassigned.
        if (_scriptControlled) {
            if (assignKind == 1) {
                _animationManager->addDocumentOutletName(assignName);
                _animationManager->addDocumentOutletNode(node);
            } else {
                _ownerOutletNames.push_back(assignName);
                _ownerOutletNodes.pushBack(node);
            }
        } else {
            Ref* target = assignKind == 1 ? static_cast<Ref*>(_animationManager->getRootNode())
                        : assignKind == 2 ? _owner : nullptr;
            if (target != nullptr) {
                bool assigned = false;
                // The target itself is asked first; the reader's assigner steps in only if the
                // target has no such interface or does not take the name.
                if (auto* assigner = dynamic_cast<TSBMemberVariableAssigner*>(target)) {
                    assigned = assigner->assignMemberVariable(target, assignName.c_str(), node);
                }
                if (!assigned && _memberVariableAssigner != nullptr) {
                    _memberVariableAssigner->assignMemberVariable(target, assignName.c_str(), node);
                }
            }
        }
    }

    ValueMap& custom = loader->getCustomPropertyMap();
    if (!custom.empty() && !_scriptControlled) {
        if (auto* assigner = dynamic_cast<TSBMemberVariableAssigner*>(node)) {
            // Loops over a copy because the map belongs to the loader: a call that leads back to
            // the same loader could change it during the loop.
            ValueMap copy = custom;
            for (auto& entry : copy) {
                bool taken = assigner->assignCustomProperty(node, entry.first.c_str(), entry.second);
                if (!taken && _memberVariableAssigner != nullptr) {
                    _memberVariableAssigner->assignCustomProperty(node, entry.first.c_str(), entry.second);
                }
            }
        }
    }
    // Dropped before the children are read, since each of them builds its own set.
    _animatedProperties.reset();

    int childCount = readCount();
    for (int i = 0; i < childCount && !_failed; ++i) {
        Node* child = readNodeRecord(node, depth + 1);
        if (child == nullptr) return nullptr;
        node->addChild(child);
    }
    if (_failed) return nullptr;

    // Runs once the whole subtree is attached, but before the node is added to its parent. An
    // embedded root is left out because the child reader has already gone through this step for
    // its file. A node that is itself a listener is told directly, in place of the reader's
    // listener.
    if (!embedded) {
        if (auto* listener = dynamic_cast<NodeLoaderListener*>(node)) {
            listener->nodeLoaded(node, loader);
        } else if (_nodeLoaderListener != nullptr) {
            _nodeLoaderListener->nodeLoaded(node, loader);
        }
    }
    return node;
}

namespace {
// Clears the user objects of the whole graph. This has to happen before loadNodeGraphFromData
// stores the animation managers there, or it would wipe them.
void tsbReaderClearUserObjects(Node* node)
{
    node->setUserObject(nullptr);
    for (Node* child : node->getChildren()) tsbReaderClearUserObjects(child);
}
} // namespace

Node* TSBReader::readDocument(bool cleanUp, std::shared_ptr<Map<Node*, TSBAnimationManager*>> sharedMap)
{
    if (!readFileHeader()) return nullptr;
    if (!readStringTable() || !readSequenceList()) return nullptr;
    // Set before the node records, as embedded files met among them add their managers to the same
    // map.
    _animationManagers = sharedMap;
    Node* root = readNodeRecord(nullptr, 0);
    if (root == nullptr || _failed) {
        _animationManager->forgetNodes();
        return nullptr;
    }
    if (_animationManagers) _animationManagers->insert(root, _animationManager);
    // Asked for by the outermost load only: embedded files pass false, and their nodes are cleared
    // with the full graph.
    if (cleanUp) tsbReaderClearUserObjects(root);
    return root;
}

void TSBReader::setData(std::shared_ptr<Data> data)
{
    // Holding the shared pointer keeps _bytes valid for as long as the reader uses it.
    _data = data;
    _bytes = data ? data->getBytes() : nullptr;
    ssize_t size = data ? data->getSize() : 0;
    // Coded positions are ints: larger files are refused by the size.
    _size = size > 0x7fffffff ? 0 : static_cast<int>(size);
    _currentByte = 0;
    _currentBit = 0;
    _failed = false;
}

Node* TSBReader::loadNodeGraphFromFile(const char* fileName)
{
    return loadNodeGraphFromFile(fileName, nullptr, EngineServices::getInstance()->getWinSize());
}

Node* TSBReader::loadNodeGraphFromFile(const char* fileName, Ref* owner)
{
    return loadNodeGraphFromFile(fileName, owner, EngineServices::getInstance()->getWinSize());
}

Node* TSBReader::loadNodeGraphFromFile(const char* fileName, Ref* owner, const Size& parentSize)
{
    if (fileName == nullptr || fileName[0] == '\0') return nullptr;
    std::string name = fileName;
    // Adds the ending only when it is missing: "menu" and "menu.tsbi" both load "menu.tsbi".
    if (!hasSuffix(name, ".tsbi")) name += ".tsbi";
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(name);
    auto data = std::make_shared<Data>(files->loadFileData(path));
    _fileName = name;
    return loadNodeGraphFromData(data, owner, parentSize);
}

Node* TSBReader::loadNodeGraphFromData(std::shared_ptr<Data> data, Ref* owner, const Size& parentSize)
{
    setData(data);
    // The new owner is retained before the old one is released, as both can be the same object.
    if (owner != nullptr) owner->retain();
    if (_owner != nullptr) _owner->release();
    _owner = owner;
    // Size and owner go to the manager before reading starts, because embedded files take them
    // over while the records are read.
    _animationManager->setRootContainerSize(parentSize);
    _animationManager->setOwner(owner);

    auto sharedMap = std::make_shared<Map<Node*, TSBAnimationManager*>>();
    Node* root = readDocument(true, sharedMap);
    if (root == nullptr) {
        // Managers of embedded files already read hold nodes of the graph that is dropped.
        for (auto& entry : *sharedMap) entry.second->forgetNodes();
        return nullptr;
    }
    if (_animationManager->getAutoPlaySequenceId() != -1) {
        _animationManager->runAnimationsForSequenceIdTweenDuration(_animationManager->getAutoPlaySequenceId(), 0);
    }
    // The map holds one entry per document root, embedded ones included, and each root gets its
    // manager as user object. For scripts the same pairs are also kept as two lists that match by
    // position.
    for (auto& entry : *sharedMap) {
        entry.first->setUserObject(entry.second);
        if (_scriptControlled) {
            _nodesWithAnimationManagers.pushBack(entry.first);
            _animationManagersForNodes.pushBack(entry.second);
        }
    }
    return root;
}

// Builds the graph of an embedded file with a child reader. A file that is refused, missing or
// damaged gives null without failing this document; only too deep nesting stops both.
Node* TSBReader::loadSubFile(const std::string& file, Node* parent)
{
    if (!acceptResourceName(file)) return nullptr;
    // The ending is replaced, not added: root path "res/" and file "ui/hud.abc" give
    // "res/ui/hud.tsbi".
    std::string name = stripExtension(_tsbRootPath + file) + ".tsbi";
    FileUtils* files = FileUtils::getInstance();
    auto data = std::make_shared<Data>(files->loadFileData(files->fullPathForFilename(name)));
    if (data->isNull()) {
        log("TSBReader: embedded file '%s' of '%s' cannot be read; its node stays empty", name.c_str(), _fileName.c_str());
        return nullptr;
    }
    auto* reader = autoreleased(new TSBReader(this));
    reader->_fileName = name;
    // For a record at depth 3 in a file with base 0, the embedded root counts as level 4.
    reader->_nestingBase = _nestingBase + _currentDepth + 1;
    // A sub-file on the document root has no parent: it takes the root's container.
    reader->_animationManager->setRootContainerSize(parent != nullptr ? parent->getContentSize()
                                                                      : _animationManager->getRootContainerSize());
    reader->setData(data);
    if (_owner != nullptr) _owner->retain();
    reader->_owner = _owner;
    reader->_animationManager->setOwner(_owner);
    // Calls readDocument directly so that the managers land in the map shared with the outermost
    // reader, which sets the user objects for all files at the end.
    Node* root = reader->readDocument(false, _animationManagers);
    if (reader->_nestingExceeded) {
        // Files that embed each other without end: this document cannot be built either. The
        // innermost reader has said so already.
        _nestingExceeded = true;
        _failed = true;
        return nullptr;
    }
    if (root == nullptr) {
        log("TSBReader: embedded file '%s' of '%s' did not load; its node stays empty", name.c_str(), _fileName.c_str());
        return nullptr;
    }
    if (reader->_animationManager->getAutoPlaySequenceId() != -1) {
        reader->_animationManager->runAnimationsForSequenceIdTweenDuration(
            reader->_animationManager->getAutoPlaySequenceId(), 0);
    }
    // With no owner to assign to, a script needs the owner callbacks and outlets of embedded files
    // as well. They are handed up one level per file until the outermost reader has them all.
    if (reader->_scriptControlled && _scriptControlled && _owner == nullptr) {
        if (!reader->_ownerCallbackNames.empty() && !reader->_ownerCallbackNodes.empty()) {
            // Stops at the shorter of the two lists, so a name without a node, or a node without a
            // name, is not passed on.
            for (size_t i = 0; i < reader->_ownerCallbackNames.size() &&
                               static_cast<ssize_t>(i) < reader->_ownerCallbackNodes.size(); ++i) {
                _ownerCallbackNames.push_back(reader->_ownerCallbackNames[i]);
                _ownerCallbackNodes.pushBack(reader->_ownerCallbackNodes.at(static_cast<ssize_t>(i)));
            }
        }
        if (!reader->_ownerOutletNames.empty() && !reader->_ownerOutletNodes.empty()) {
            for (size_t i = 0; i < reader->_ownerOutletNames.size() &&
                               static_cast<ssize_t>(i) < reader->_ownerOutletNodes.size(); ++i) {
                _ownerOutletNames.push_back(reader->_ownerOutletNames[i]);
                _ownerOutletNodes.pushBack(reader->_ownerOutletNodes.at(static_cast<ssize_t>(i)));
            }
        }
    }
    return root;
}

} // namespace scenebuilder
} // namespace tessera
