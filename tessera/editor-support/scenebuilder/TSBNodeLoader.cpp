/*
 * Turns a node's property block in the reader's stream into calls on the node. readProperties
 * drives it: each entry has a type code, a name and a platform byte, then a value that one read
 * method takes off the stream and one apply method sets. Reading and applying are separate so that
 * a value which must not take effect is still consumed. For animated properties the read methods
 * also hand the starting value to the animation manager. The apply methods here cover what a plain
 * node understands; other names are logged or, for simple value types, kept in _customProperties.
 */
#include "tessera/editor-support/scenebuilder/TSBNodeLoader.h"

#include <cstring>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/deprecated/TSArray.h"
#include "tessera/core/deprecated/TSString.h"
#include "tessera/editor-support/scenebuilder/TSBReader.h"
#include "tessera/editor-support/scenebuilder/TSBRelativePositioning.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSAnimationCache.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSSpriteFrame.h"

namespace tessera {
namespace scenebuilder {

// The loader comes back autoreleased, so a caller that wants to keep it has to take its own
// reference.
NodeLoader* NodeLoader::create()
{
    return autoreleased(new NodeLoader());
}

NodeLoader::~NodeLoader() = default;

Node* NodeLoader::newNode(Node*, TSBReader*)
{
    return Node::create();
}

// One loader can make several nodes, and _customProperties belongs to the latest of them. Clearing
// it here keeps values of the previous node from showing up on the new one, so whoever wants the
// custom values has to fetch them before the next makeNode.
Node* NodeLoader::makeNode(Node* parent, TSBReader* reader)
{
    Node* node = newNode(parent, reader);
    _customProperties.clear();
    return node;
}

namespace {
// Is `name` among the extra-property names an embedded root declared (an __Array of __String)?
bool tsbLoaderDeclaresExtra(Node* node, const char* name)
{
    // readProperties stores this array as the root's user object when the embedded document is
    // read. A null user object, or one of another class, makes the cast yield null, and then no
    // extra property counts as declared.
    auto* names = dynamic_cast<__Array*>(node->getUserObject());
    if (names == nullptr) return false;
    for (ssize_t i = 0; i < names->count(); ++i) {
        auto* entry = dynamic_cast<__String*>(names->objectAtIndex(i));
        if (entry == nullptr) break;
        if (std::strcmp(entry->getCString(), name) == 0) return true;
    }
    return false;
}

// A null set means that nothing on the node is animated. The read methods ask this before they
// record a starting value, so properties that are not animated leave no entry in the manager.
bool tsbAnimated(TSBReader* reader, const char* name)
{
    auto* animated = reader->getAnimatedProperties();
    return animated != nullptr && animated->count(name) != 0;
}
} // namespace

// The block starts with two counts, followed by the regular entries and then the extra ones in a
// single run. With 3 regular and 2 extra entries, indexes 0 to 2 are regular and 3 and 4 are
// extra. On failure the method just stops: the reader holds the error, and properties applied up
// to then stay on the node.
void NodeLoader::readProperties(Node* node, Node* parent, TSBReader* reader)
{
    int regular = reader->readCount();
    int extra = reader->readCount();
    if (reader->hasFailed()) return;
    // Summed in 64 bits, as two large counts could overflow an int: 2147483647 + 1 gives
    // 2147483648 here.
    long long total = static_cast<long long>(regular) + extra;
    // Stays set for the rest of the block. Once node points to the embedded root, casting it to
    // TSBFile no longer tells that a swap took place, so the flag has to remember it.
    bool swapped = false;
    for (long long i = 0; i < total && !reader->hasFailed(); ++i) {
        bool isExtra = i >= regular;
        int type = reader->readCodedInt(false);
        std::string nameText = reader->readStringRef();
        // Points into nameText and is valid only for this turn of the loop; an apply method that
        // keeps the name needs a copy, as the std::string keys of _customProperties are.
        const char* name = nameText.c_str();
        unsigned char platform = reader->readRawByte();
        // After a failed read the type and name mean nothing, so they must not be used to choose a
        // read method.
        if (reader->hasFailed()) return;
        // Entries with another platform value are still read in full below; only their apply call
        // is left out.
        bool apply = platform == 0 || platform == 1;

        // Extra entries have three cases. On a TSBFile with a loaded graph they go to that graph's
        // root, on this document's own root their names are also recorded, and on other nodes they
        // are applied like regular entries. A TSBFile without a loaded graph falls into the last
        // case.
        if (isExtra) {
            auto* file = dynamic_cast<TSBFile*>(node);
            // Regular entries come first, so a graph set by one of them is already in place when
            // the first extra entry looks for it here.
            if (file != nullptr && file->getFileNode() != nullptr) {
                // The rest of the block speaks to the embedded root.
                node = file->getFileNode();
                swapped = true;
            }
            if (swapped) {
                // Only names the embedded document declared for its own root get through. If that
                // root declared "speed" alone, an entry "speed" is applied to it, while an entry
                // "title" is read and dropped.
                apply = apply && tsbLoaderDeclaresExtra(node, name);
            } else if (file == nullptr && node == reader->getAnimationManager()->getRootNode()) {
                // This document may itself be embedded in another one. The names recorded here are
                // what tsbLoaderDeclaresExtra later checks when the outer document sets extra
                // properties on this root.
                auto* names = dynamic_cast<__Array*>(node->getUserObject());
                // The first extra entry creates the array and later ones find it again. A user
                // object of another class also gives null here and is replaced.
                if (names == nullptr) {
                    names = __Array::create();
                    node->setUserObject(names);
                }
                // The name is recorded whatever the platform byte says; the value itself is still
                // applied below under the usual condition.
                names->addObject(__String::create(nameText));
            }
        }

        // Every case reads its value before it looks at apply. If the read were skipped, the next
        // entry's header would be taken from the middle of this value, and the rest of the block
        // would be misread.
        switch (static_cast<TSBPropertyType>(type)) {
        case TSBPropertyType::POSITION: {
            Vec2 value = readPosition(node, parent, reader, name);
            if (apply) applyPosition(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::SIZE: {
            Size value = readSize(node, parent, reader);
            if (apply) applySize(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::POINT: {
            Vec2 value = readPoint(node, parent, reader);
            if (apply) applyPoint(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::POINT_LOCK: {
            Vec2 value = readLockedPoint(node, parent, reader);
            if (apply) applyLockedPoint(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::SCALE_LOCK: {
            Vec2 value = readScalePair(node, parent, reader, name);
            if (apply) applyScalePair(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::DEGREES: {
            float value = readDegrees(node, parent, reader, name);
            if (apply) applyDegrees(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::INTEGER: {
            int value = readInteger(node, parent, reader);
            if (apply) applyInteger(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::FLOAT: {
            float value = readFloat(node, parent, reader);
            if (apply) applyFloat(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::FLOAT_VAR: {
            Vec2 value = readFloatVariance(node, parent, reader);
            if (apply) applyFloatVariance(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::CHECK: {
            bool value = readFlag(node, parent, reader, name);
            if (apply) applyFlag(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::SPRITEFRAME: {
            SpriteFrame* value = readSpriteFrame(node, parent, reader, name);
            if (apply) applySpriteFrame(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::TEXTURE: {
            Texture2D* value = readTexture(node, parent, reader);
            if (apply) applyTexture(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::BYTE: {
            unsigned char value = readByte(node, parent, reader, name);
            if (apply) applyByte(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::COLOR3: {
            Color3B value = readColor(node, parent, reader, name);
            if (apply) applyColor(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::COLOR4F_VAR: {
            Color4F color, variance;
            readColorVariance(node, parent, reader, color, variance);
            if (apply) applyColorVariance(node, parent, name, color, variance, reader);
            break;
        }
        case TSBPropertyType::FLIP: {
            bool flipX = false, flipY = false;
            readFlipPair(node, parent, reader, flipX, flipY);
            if (apply) applyFlipPair(node, parent, name, flipX, flipY, reader);
            break;
        }
        case TSBPropertyType::BLEND_MODE: {
            BlendFunc value = readBlendFunction(node, parent, reader);
            if (apply) applyBlendFunction(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::FNT_FILE: {
            std::string value = readFontFile(node, parent, reader);
            // The value is a path relative to the document, so the root path goes in front here
            // and not in readFontFile. The joined string is a temporary that lives until the call
            // returns, so applyFontFile must not hold on to the pointer.
            if (apply) applyFontFile(node, parent, name, (reader->getTSBRootPath() + value).c_str(), reader);
            break;
        }
        case TSBPropertyType::TEXT: {
            std::string value = readText(node, parent, reader);
            if (apply) applyText(node, parent, name, value.c_str(), reader);
            break;
        }
        case TSBPropertyType::FONT_TTF: {
            std::string value = readFontName(node, parent, reader);
            if (apply) applyFontName(node, parent, name, value.c_str(), reader);
            break;
        }
        case TSBPropertyType::INTEGER_LABELED: {
            int value = readLabelledInteger(node, parent, reader);
            if (apply) applyLabelledInteger(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::BLOCK: {
            TSBMenuCallbackData data;
            bool has = readMenuCallback(node, parent, reader, data);
            // Called even when there is no callback, with null data, so an apply method has to
            // check the pointer before using it.
            if (apply) applyMenuCallback(node, parent, name, has ? &data : nullptr, reader);
            break;
        }
        case TSBPropertyType::ANIMATION: {
            Animation* value = readAnimation(node, parent, reader);
            if (apply) applyAnimation(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::TSB_FILE: {
            // A nested document is loaded in the middle of this block. The result can be null, and
            // applySubFile then receives that null.
            Node* value = readSubFile(node, parent, reader);
            if (apply) applySubFile(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::STRING: {
            std::string value = readString(node, parent, reader);
            if (apply) applyString(node, parent, name, value.c_str(), reader);
            break;
        }
        case TSBPropertyType::BLOCK_CONTROL: {
            TSBControlCallbackData data;
            bool has = readControlCallback(node, parent, reader, data);
            // Unlike menu callbacks, a missing control callback leads to no call at all, so the
            // data pointer passed here is not null.
            if (apply && has) applyControlCallback(node, parent, name, &data, reader);
            break;
        }
        case TSBPropertyType::FLOAT_SCALE: {
            float value = readScaledFloat(node, parent, reader);
            if (apply) applyScaledFloat(node, parent, name, value, reader);
            break;
        }
        case TSBPropertyType::FLOAT_XY: {
            Vec2 value = readFloatPair(node, parent, reader);
            if (apply) applyFloatPair(node, parent, name, value, reader);
            break;
        }
        default: {
            // The value's length is not stored: the rest of the block cannot be read in step.
            char message[64];
            std::snprintf(message, sizeof message, "Unexpected property type: '%d'!", type);
            reader->fail(message);
            return;
        }
        }
    }
}

// The return value is the point converted for the current container, but the base value keeps the
// raw x, y and type. The manager can then convert it in the same way as keyframe values, which a
// finished point would not allow.
Vec2 NodeLoader::readPosition(Node* node, Node* parent, TSBReader* reader, const char* name)
{
    float x = reader->readCodedFloat();
    float y = reader->readCodedFloat();
    int type = reader->readCodedInt(false);
    // The parent's size is taken at this moment and the result is a fixed point, so the parent
    // should have its size before its children are read; resizing it later does not repeat the
    // conversion.
    Size container = reader->getAnimationManager()->getContainerSize(parent);
    Vec2 point = convertPosition(Vec2(x, y), type, container);
    node->setPosition(point);
    if (tsbAnimated(reader, name)) {
        reader->getAnimationManager()->setBaseValue(Value(ValueVector{Value(x), Value(y), Value(type)}), node, name);
    }
    return point;
}

// Two floats without a type code, so there is no conversion against the container; an anchor
// point, for one, is used just as stored.
Vec2 NodeLoader::readPoint(Node*, Node*, TSBReader* reader)
{
    float x = reader->readCodedFloat();
    float y = reader->readCodedFloat();
    return Vec2(x, y);
}

// Stored like a plain point. The separate type matters only because its value goes to a different
// apply method.
Vec2 NodeLoader::readLockedPoint(Node* node, Node* parent, TSBReader* reader)
{
    return readPoint(node, parent, reader);
}

Size NodeLoader::readSize(Node*, Node* parent, TSBReader* reader)
{
    float width = reader->readCodedFloat();
    float height = reader->readCodedFloat();
    int type = reader->readCodedInt(false);
    Size size(width, height);
    // convertSize changes size in place and returns false for a type it does not know. That is
    // only logged and the load goes on, because all three fields have been read and the stream is
    // still in step.
    if (!convertSize(size, type, reader->getAnimationManager()->getContainerSize(parent))) log("Unknown TSB type.");
    return size;
}

Vec2 NodeLoader::readScalePair(Node* node, Node*, TSBReader* reader, const char* name)
{
    float x = reader->readCodedFloat();
    float y = reader->readCodedFloat();
    int type = reader->readCodedInt(false);
    setScaleWithType(node, x, y, type);
    if (tsbAnimated(reader, name)) {
        // Raw numbers and type again, so the resolution factor computed below is not part of the
        // base value.
        reader->getAnimationManager()->setBaseValue(Value(ValueVector{Value(x), Value(y), Value(type)}), node, name);
    }
    // Only type 1 follows the resolution. With a resolution scale of 2, a stored 0.5 and 2 of type
    // 1 come back as 1 and 4; with another type they come back as 0.5 and 2.
    float factor = type == 1 ? getResolutionScale() : 1.0f;
    return Vec2(x * factor, y * factor);
}

float NodeLoader::readFloat(Node*, Node*, TSBReader* reader)
{
    return reader->readCodedFloat();
}

// Angles need no conversion, so the base value and the returned value are the same number.
float NodeLoader::readDegrees(Node* node, Node*, TSBReader* reader, const char* name)
{
    float degrees = reader->readCodedFloat();
    if (tsbAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(Value(degrees), node, name);
    return degrees;
}

float NodeLoader::readScaledFloat(Node*, Node*, TSBReader* reader)
{
    float value = reader->readCodedFloat();
    int type = reader->readCodedInt(false);
    // With a resolution scale of 2, a stored 12 becomes 24 for type 1 and stays 12 for other
    // types.
    return type == 1 ? value * getResolutionScale() : value;
}

int NodeLoader::readInteger(Node*, Node*, TSBReader* reader)
{
    return reader->readCodedInt(true);
}

int NodeLoader::readLabelledInteger(Node*, Node*, TSBReader* reader)
{
    return reader->readCodedInt(true);
}

// The Vec2 serves as a plain pair here: x carries the value and y its variance.
Vec2 NodeLoader::readFloatVariance(Node*, Node*, TSBReader* reader)
{
    float value = reader->readCodedFloat();
    float variance = reader->readCodedFloat();
    return Vec2(value, variance);
}

bool NodeLoader::readFlag(Node* node, Node*, TSBReader* reader, const char* name)
{
    bool value = reader->readBoolByte();
    if (tsbAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(Value(value), node, name);
    return value;
}

// The frame is recorded through setObject because it is an engine object, not a plain value. A
// frame that was not found is not recorded, and the null goes on to applySpriteFrame.
SpriteFrame* NodeLoader::readSpriteFrame(Node* node, Node*, TSBReader* reader, const char* name)
{
    std::string sheet = reader->readStringRef();
    std::string file = reader->readStringRef();
    // Both names are read before this check, so the whole value is off the stream whichever way
    // the method returns.
    if (reader->hasFailed()) return nullptr;
    SpriteFrame* frame = reader->spriteFrameFor(sheet, file);
    if (frame != nullptr && tsbAnimated(reader, name)) reader->getAnimationManager()->setObject(frame, node, name);
    return frame;
}

Animation* NodeLoader::readAnimation(Node*, Node*, TSBReader* reader)
{
    std::string file = reader->readStringRef();
    std::string animation = reader->readStringRef();
    if (reader->hasFailed() || animation.empty()) return nullptr;
    // The name is checked as it stands in the file, before the root path is put in front of it.
    if (!reader->acceptResourceName(file)) return nullptr;
    // The cache knows files by their own names: neither the root path nor folders reach it.
    file = TSBReader::fileNamePart(reader->getTSBRootPath() + file);
    // The animation's name loses its folders as well, because the lookup below uses the bare name.
    animation = TSBReader::fileNamePart(animation);
    // The file has to be added before the lookup, which can only find animations the cache already
    // holds.
    AnimationCache::getInstance()->addAnimationsWithFile(file);
    return AnimationCache::getInstance()->getAnimation(animation);
}

Texture2D* NodeLoader::readTexture(Node*, Node*, TSBReader* reader)
{
    std::string file = reader->readStringRef();
    if (reader->hasFailed() || !reader->acceptResourceName(file)) return nullptr;
    std::string path = reader->getTSBRootPath() + file;
    // Empty only if both the root path and the file name are empty. There is nothing to load then,
    // and null goes to applyTexture.
    if (path.empty()) return nullptr;
    return EngineServices::getInstance()->getTextureCache()->addImage(path);
}

unsigned char NodeLoader::readByte(Node* node, Node*, TSBReader* reader, const char* name)
{
    unsigned char value = reader->readRawByte();
    if (tsbAnimated(reader, name)) reader->getAnimationManager()->setBaseValue(Value(value), node, name);
    return value;
}

Color3B NodeLoader::readColor(Node* node, Node*, TSBReader* reader, const char* name)
{
    // The channels are read in separate statements on purpose: C++ does not fix the order in which
    // call arguments are evaluated, so three reads inside Color3B(...) could swap them.
    unsigned char r = reader->readRawByte();
    unsigned char g = reader->readRawByte();
    unsigned char b = reader->readRawByte();
    if (tsbAnimated(reader, name)) {
        // The keys r, g and b are the form in which the manager receives a colour, so code that
        // takes the base value apart has to use the same names.
        ValueMap map{{"r", Value(r)}, {"g", Value(g)}, {"b", Value(b)}};
        reader->getAnimationManager()->setBaseValue(Value(map), node, name);
    }
    return Color3B(r, g, b);
}

// Eight floats in a row: the four channels of the colour, then the four of its variance. Both go
// out through the references, since a single return value would not hold them.
void NodeLoader::readColorVariance(Node*, Node*, TSBReader* reader, Color4F& color, Color4F& variance)
{
    color.r = reader->readCodedFloat();
    color.g = reader->readCodedFloat();
    color.b = reader->readCodedFloat();
    color.a = reader->readCodedFloat();
    variance.r = reader->readCodedFloat();
    variance.g = reader->readCodedFloat();
    variance.b = reader->readCodedFloat();
    variance.a = reader->readCodedFloat();
}

void NodeLoader::readFlipPair(Node*, Node*, TSBReader* reader, bool& flipX, bool& flipY)
{
    flipX = reader->readBoolByte();
    flipY = reader->readBoolByte();
}

// Source comes first, then destination. The numbers go into the BlendFunc as they were read,
// without a table in between.
BlendFunc NodeLoader::readBlendFunction(Node*, Node*, TSBReader* reader)
{
    BlendFunc blend;
    blend.src = static_cast<unsigned>(reader->readCodedInt(false));
    blend.dst = static_cast<unsigned>(reader->readCodedInt(false));
    return blend;
}

// Returns the name without the root path, which readProperties puts in front of it.
std::string NodeLoader::readFontFile(Node*, Node*, TSBReader* reader)
{
    std::string file = reader->readStringRef();
    // A refused name is treated as missing: the label keeps its font.
    return reader->acceptResourceName(file) ? file : std::string();
}

// The next three share one encoding, a string reference, and differ only in the apply method their
// result goes to. A font name, unlike a font file, is passed on without the root path.
std::string NodeLoader::readString(Node*, Node*, TSBReader* reader) { return reader->readStringRef(); }
std::string NodeLoader::readText(Node*, Node*, TSBReader* reader) { return reader->readStringRef(); }
std::string NodeLoader::readFontName(Node*, Node*, TSBReader* reader) { return reader->readStringRef(); }

namespace {
// The target is asked first if it is a resolver itself; the reader's resolver is the fallback when
// the target is none or has no match. Both get the same target, as the handler found is a member
// function to be called on it. The resolve argument picks the resolver method, which lets menu and
// control callbacks share this order. Null means that neither knew the name.
template <class Handler, class Resolve>
Handler tsbLoaderResolve(Ref* target, TSBReader* reader, const std::string& name, Resolve resolve)
{
    Handler handler = nullptr;
    // TSBSelectorResolver does not derive from Ref, so this casts across to another base of the
    // target's class and gives null if the class does not have that base.
    if (auto* resolver = dynamic_cast<TSBSelectorResolver*>(target)) handler = resolve(resolver, target, name.c_str());
    if (handler == nullptr && reader->getSelectorResolver() != nullptr) {
        handler = resolve(reader->getSelectorResolver(), target, name.c_str());
    }
    return handler;
}
} // namespace

// Returns true only if data holds a handler that can be called. The name and kind are read before
// the first return, so an entry without a callback, kind 0, still leaves the stream in step.
bool NodeLoader::readMenuCallback(Node* node, Node*, TSBReader* reader, TSBMenuCallbackData& data)
{
    std::string name = reader->readStringRef();
    int kind = reader->readCodedInt(false);
    if (reader->hasFailed() || kind == 0) return false;
    // For a script there is no native handler to look up. The callback is noted by node, name and
    // mask in the reader's lists, kind 1 for the document and kind 2 for the owner, and false
    // tells the caller that data is unused.
    if (reader->isScriptControlled()) {
        if (kind == 1) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(name);
            // A menu callback has no event mask in the file. The 1 fills its place, so that the
            // three lists keep the same length and an index means the same callback in each of
            // them.
            reader->addDocumentCallbackControlEvents(1);
        } else if (kind == 2) {
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(name);
            reader->addOwnerCallbackControlEvents(1);
        }
        return false;
    }
    // Kind 1 calls the document's root and kind 2 the owner; another kind has no target. The cast
    // gives both branches of the conditional the common type Ref*.
    Ref* target = kind == 1 ? static_cast<Ref*>(reader->getAnimationManager()->getRootNode())
                : kind == 2 ? reader->getOwner() : nullptr;
    if (target == nullptr || name.empty()) return false;
    data.handler = tsbLoaderResolve<TSBMenuHandler>(
        target, reader, name,
        [](TSBSelectorResolver* r, Ref* t, const char* n) { return r->resolveMenuItemSelector(t, n); });
    // Set even if no handler was found, so callers have to go by the return value and not by the
    // target.
    data.target = target;
    return data.handler != nullptr;
}

bool NodeLoader::readControlCallback(Node* node, Node*, TSBReader* reader, TSBControlCallbackData& data)
{
    std::string name = reader->readStringRef();
    int kind = reader->readCodedInt(false);
    // One field more than a menu callback has. It must be read before the check below, because it
    // is present for kind 0 too.
    int mask = reader->readCodedInt(false);
    if (reader->hasFailed() || kind == 0) return false;
    if (reader->isScriptControlled()) {
        if (kind == 1) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(name);
            reader->addDocumentCallbackControlEvents(mask);
        } else {
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(name);
            reader->addOwnerCallbackControlEvents(mask);
        }
        return false;
    }
    Ref* target = kind == 1 ? static_cast<Ref*>(reader->getAnimationManager()->getRootNode())
                : kind == 2 ? reader->getOwner() : nullptr;
    if (target == nullptr || name.empty()) return false;
    data.handler = tsbLoaderResolve<TSBControlHandler>(
        target, reader, name,
        [](TSBSelectorResolver* r, Ref* t, const char* n) { return r->resolveControlSelector(t, n); });
    data.target = target;
    // The mask goes along with the handler, since a control sends several kinds of events and the
    // handler is meant only for those in the mask.
    data.controlEvents = mask;
    return data.handler != nullptr;
}

Node* NodeLoader::readSubFile(Node*, Node* parent, TSBReader* reader)
{
    std::string file = reader->readStringRef();
    // After a failed read the name is of no use, so no nested load is started for it.
    if (reader->hasFailed()) return nullptr;
    return reader->loadSubFile(file, parent);
}

// Two floats without a type code. Unlike positions and scales, no base value is recorded for them.
Vec2 NodeLoader::readFloatPair(Node*, Node*, TSBReader* reader)
{
    float x = reader->readCodedFloat();
    float y = reader->readCodedFloat();
    return Vec2(x, y);
}

// Only logs. The value is already off the stream when an apply method runs, so an unknown name
// costs that one property and the load continues.
void NodeLoader::logUnexpectedProperty(const char* name)
{
    log("Unexpected property: '%s'!", name);
}

// The position arrives converted to the parent's container by readPosition and must not be
// converted again.
void NodeLoader::applyPosition(Node* node, Node*, const char* name, const Vec2& position, TSBReader*)
{
    if (std::strcmp(name, "position") == 0) node->setPosition(position);
    else logUnexpectedProperty(name);
}

void NodeLoader::applyPoint(Node* node, Node*, const char* name, const Vec2& point, TSBReader*)
{
    if (std::strcmp(name, "anchorPoint") == 0) node->setAnchorPoint(point);
    else logUnexpectedProperty(name);
}

void NodeLoader::applyLockedPoint(Node*, Node*, const char* name, const Vec2&, TSBReader*) { logUnexpectedProperty(name); }

void NodeLoader::applySize(Node* node, Node*, const char* name, const Size& size, TSBReader*)
{
    if (std::strcmp(name, "contentSize") == 0) node->setContentSize(size);
    else logUnexpectedProperty(name);
}

// The resolution factor for type 1 is already in both numbers, see readScalePair, so they are set
// as they are.
void NodeLoader::applyScalePair(Node* node, Node*, const char* name, const Vec2& scale, TSBReader*)
{
    if (std::strcmp(name, "scale") == 0) {
        node->setScaleX(scale.x);
        node->setScaleY(scale.y);
    } else {
        logUnexpectedProperty(name);
    }
}

// No float is a built-in property at this level, so each one is kept under its name. If a name
// comes twice, the later value wins.
void NodeLoader::applyFloat(Node*, Node*, const char* name, float value, TSBReader*)
{
    _customProperties[name] = Value(value);
}

// rotationX and rotationY turn the axes separately through the node's rotation skew. That is not
// the "skew" pair, which applyFloatPair sets through setSkewX and setSkewY.
void NodeLoader::applyDegrees(Node* node, Node*, const char* name, float degrees, TSBReader*)
{
    if (std::strcmp(name, "rotation") == 0) node->setRotation(degrees);
    else if (std::strcmp(name, "rotationX") == 0) node->setRotationSkewX(degrees);
    else if (std::strcmp(name, "rotationY") == 0) node->setRotationSkewY(degrees);
    else logUnexpectedProperty(name);
}

void NodeLoader::applyScaledFloat(Node*, Node*, const char* name, float, TSBReader*) { logUnexpectedProperty(name); }

// Names other than "tag" are not treated as errors but kept as custom properties, as with floats,
// flags and strings.
void NodeLoader::applyInteger(Node* node, Node*, const char* name, int value, TSBReader*)
{
    if (std::strcmp(name, "tag") == 0) node->setTag(value);
    else _customProperties[name] = Value(value);
}

void NodeLoader::applyLabelledInteger(Node*, Node*, const char* name, int, TSBReader*) { logUnexpectedProperty(name); }
void NodeLoader::applyFloatVariance(Node*, Node*, const char* name, const Vec2&, TSBReader*) { logUnexpectedProperty(name); }

void NodeLoader::applyFloatPair(Node* node, Node*, const char* name, const Vec2& pair, TSBReader*)
{
    if (std::strcmp(name, "skew") == 0) {
        node->setSkewX(pair.x);
        node->setSkewY(pair.y);
    } else {
        logUnexpectedProperty(name);
    }
}

void NodeLoader::applyFlag(Node* node, Node*, const char* name, bool value, TSBReader*)
{
    if (std::strcmp(name, "visible") == 0) node->setVisible(value);
    else if (std::strcmp(name, "ignoreAnchorPointForPosition") == 0) node->ignoreAnchorPointForPosition(value);
    else _customProperties[name] = Value(value);
}

// A plain node has no property of these types, yet the methods have to exist so that
// readProperties can pass on every type without knowing the node's class. Frame, animation and
// texture may be null here; only the name is used.
void NodeLoader::applySpriteFrame(Node*, Node*, const char* name, SpriteFrame*, TSBReader*) { logUnexpectedProperty(name); }
void NodeLoader::applyAnimation(Node*, Node*, const char* name, Animation*, TSBReader*) { logUnexpectedProperty(name); }
void NodeLoader::applyTexture(Node*, Node*, const char* name, Texture2D*, TSBReader*) { logUnexpectedProperty(name); }
void NodeLoader::applyByte(Node*, Node*, const char* name, unsigned char, TSBReader*) { logUnexpectedProperty(name); }
void NodeLoader::applyColor(Node*, Node*, const char* name, const Color3B&, TSBReader*) { logUnexpectedProperty(name); }

void NodeLoader::applyColorVariance(Node*, Node*, const char* name, const Color4F&, const Color4F&, TSBReader*)
{
    logUnexpectedProperty(name);
}

void NodeLoader::applyFlipPair(Node*, Node*, const char* name, bool, bool, TSBReader*) { logUnexpectedProperty(name); }
void NodeLoader::applyBlendFunction(Node*, Node*, const char* name, const BlendFunc&, TSBReader*) { logUnexpectedProperty(name); }
void NodeLoader::applyFontFile(Node*, Node*, const char* name, const char*, TSBReader*) { logUnexpectedProperty(name); }

void NodeLoader::applyString(Node*, Node*, const char* name, const char* text, TSBReader*)
{
    _customProperties[name] = Value(text);
}

void NodeLoader::applyText(Node*, Node*, const char* name, const char*, TSBReader*) { logUnexpectedProperty(name); }
void NodeLoader::applyFontName(Node*, Node*, const char* name, const char*, TSBReader*) { logUnexpectedProperty(name); }

// The data pointer is null when the entry names no callback or none could be resolved.
void NodeLoader::applyMenuCallback(Node*, Node*, const char* name, TSBMenuCallbackData*, TSBReader*)
{
    logUnexpectedProperty(name);
}

void NodeLoader::applyControlCallback(Node*, Node*, const char* name, TSBControlCallbackData*, TSBReader*)
{
    logUnexpectedProperty(name);
}

// The node is null if the nested document could not be loaded.
void NodeLoader::applySubFile(Node*, Node*, const char* name, Node*, TSBReader*) { logUnexpectedProperty(name); }

} // namespace scenebuilder
} // namespace tessera
