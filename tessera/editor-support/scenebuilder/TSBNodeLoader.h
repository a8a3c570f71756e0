/*
 * Turns the typed property records of a scene graph into settings on a node, through two layers of
 * virtual methods. One layer takes a value from the reader and returns it in a plain C++ type; the
 * other receives that value with the node, its parent and the property name. Callers use makeNode
 * and readProperties, while the two layers stay protected as points for derived loaders to
 * override. Callbacks travel in small structs that pair a member function with its target. The
 * custom property map is the one data member the loader adds to Ref.
 */
#pragma once
// Creates the node of one record and reads its properties block: each property is read by its
// type code and, when meant for this platform, handed with its name to the apply operation of that
// type. Derived loaders override the apply operations for their node classes.

#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/editor-support/scenebuilder/TSBHooks.h"

namespace tessera {

class Animation;
class Node;
// A forward declaration is enough to declare readSize, even though it returns a Size by value.
// Code that defines or calls it needs the full type.
class Size;
class SpriteFrame;
class Texture2D;

namespace scenebuilder {

class TSBReader;

// The type codes of property records.
enum class TSBPropertyType {
    // Codes follow from position in the list: POSITION is 0, SPRITEFRAME 10, INTEGER_LABELED 20
    // and FLOAT_XY 27. Inserting or moving an entry renumbers those after it, so records already
    // written would be read as other types; a new type belongs directly before COUNT.
    POSITION = 0, SIZE, POINT, POINT_LOCK, SCALE_LOCK, DEGREES, INTEGER, FLOAT, FLOAT_VAR, CHECK,
    SPRITEFRAME, TEXTURE, BYTE, COLOR3, COLOR4F_VAR, FLIP, BLEND_MODE, FNT_FILE, TEXT, FONT_TTF,
    INTEGER_LABELED, BLOCK, ANIMATION, TSB_FILE, STRING, BLOCK_CONTROL, FLOAT_SCALE, FLOAT_XY,
    // Not a type but the number of types, 28, so a code from a file is in range when it is at
    // least 0 and below this.
    COUNT
};

// The handler is a pointer to a member of Ref and can't be called without an object: the call
// takes the form (target->*handler)(sender).
struct TSBMenuCallbackData {
    TSBMenuHandler handler = nullptr;
    // Holding this struct does not keep the target alive, so whoever stores it must make sure the
    // target outlives the last call.
    Ref* target = nullptr;  // not retained
};

struct TSBControlCallbackData {
    TSBControlHandler handler = nullptr;
    Ref* target = nullptr;  // not retained
    // Starts at 0, so a default-constructed struct selects no event.
    int controlEvents = 0;
};

class NodeLoader : public Ref {
public:
    static NodeLoader* create();
    ~NodeLoader() override;

    virtual Node* makeNode(Node* parent, TSBReader* reader);
    virtual void readProperties(Node* node, Node* parent, TSBReader* reader);
    // Hands out the loader's own map, not a copy: changes made through the reference stay in the
    // loader, and the reference dies with it. Copy the map to keep the values longer.
    virtual ValueMap& getCustomPropertyMap() { return _customProperties; }

protected:
    // Virtual and protected, so a derived loader can supply its own node class without changing
    // the public way in.
    virtual Node* newNode(Node* parent, TSBReader* reader);

    // Some read methods take the property name and others do not; an override can treat properties
    // of the same type differently only where the name is passed.
    virtual Vec2 readPosition(Node* node, Node* parent, TSBReader* reader, const char* name);
    virtual Vec2 readPoint(Node* node, Node* parent, TSBReader* reader);
    virtual Vec2 readLockedPoint(Node* node, Node* parent, TSBReader* reader);
    virtual Size readSize(Node* node, Node* parent, TSBReader* reader);
    virtual Vec2 readScalePair(Node* node, Node* parent, TSBReader* reader, const char* name);
    virtual float readFloat(Node* node, Node* parent, TSBReader* reader);
    virtual float readDegrees(Node* node, Node* parent, TSBReader* reader, const char* name);
    virtual float readScaledFloat(Node* node, Node* parent, TSBReader* reader);
    virtual int readInteger(Node* node, Node* parent, TSBReader* reader);
    virtual int readLabelledInteger(Node* node, Node* parent, TSBReader* reader);
    // Both floats come back packed in one Vec2, which is also how applyFloatVariance takes them.
    virtual Vec2 readFloatVariance(Node* node, Node* parent, TSBReader* reader);
    virtual bool readFlag(Node* node, Node* parent, TSBReader* reader, const char* name);
    virtual SpriteFrame* readSpriteFrame(Node* node, Node* parent, TSBReader* reader, const char* name);
    virtual Animation* readAnimation(Node* node, Node* parent, TSBReader* reader);
    virtual Texture2D* readTexture(Node* node, Node* parent, TSBReader* reader);
    virtual unsigned char readByte(Node* node, Node* parent, TSBReader* reader, const char* name);
    virtual Color3B readColor(Node* node, Node* parent, TSBReader* reader, const char* name);
    // Two colours can't be one return value, so they are written through the references; an
    // override must set both.
    virtual void readColorVariance(Node* node, Node* parent, TSBReader* reader, Color4F& color, Color4F& variance);
    virtual void readFlipPair(Node* node, Node* parent, TSBReader* reader, bool& flipX, bool& flipY);
    virtual BlendFunc readBlendFunction(Node* node, Node* parent, TSBReader* reader);
    virtual std::string readFontFile(Node* node, Node* parent, TSBReader* reader);
    virtual std::string readString(Node* node, Node* parent, TSBReader* reader);
    virtual std::string readText(Node* node, Node* parent, TSBReader* reader);
    virtual std::string readFontName(Node* node, Node* parent, TSBReader* reader);
    // The struct is filled in place and the result is a separate bool, since a null handler is
    // already a legal value inside the struct.
    virtual bool readMenuCallback(Node* node, Node* parent, TSBReader* reader, TSBMenuCallbackData& data);
    virtual bool readControlCallback(Node* node, Node* parent, TSBReader* reader, TSBControlCallbackData& data);
    virtual Node* readSubFile(Node* node, Node* parent, TSBReader* reader);
    virtual Vec2 readFloatPair(Node* node, Node* parent, TSBReader* reader);

    // An override replaces the base version completely, so names it does not handle should be
    // passed on to the parent class. Names are C strings: compare their characters, because ==
    // would compare addresses.
    virtual void applyPosition(Node* node, Node* parent, const char* name, const Vec2& position, TSBReader* reader);
    virtual void applyPoint(Node* node, Node* parent, const char* name, const Vec2& point, TSBReader* reader);
    virtual void applyLockedPoint(Node* node, Node* parent, const char* name, const Vec2& point, TSBReader* reader);
    virtual void applySize(Node* node, Node* parent, const char* name, const Size& size, TSBReader* reader);
    virtual void applyScalePair(Node* node, Node* parent, const char* name, const Vec2& scale, TSBReader* reader);
    virtual void applyFloat(Node* node, Node* parent, const char* name, float value, TSBReader* reader);
    // The angle is in degrees, unlike the armature records, which hold radians.
    virtual void applyDegrees(Node* node, Node* parent, const char* name, float degrees, TSBReader* reader);
    virtual void applyScaledFloat(Node* node, Node* parent, const char* name, float value, TSBReader* reader);
    virtual void applyInteger(Node* node, Node* parent, const char* name, int value, TSBReader* reader);
    virtual void applyLabelledInteger(Node* node, Node* parent, const char* name, int value, TSBReader* reader);
    virtual void applyFloatVariance(Node* node, Node* parent, const char* name, const Vec2& value, TSBReader* reader);
    virtual void applyFloatPair(Node* node, Node* parent, const char* name, const Vec2& pair, TSBReader* reader);
    virtual void applyFlag(Node* node, Node* parent, const char* name, bool value, TSBReader* reader);
    // The frame arrives as a raw pointer, which passes no ownership; code that keeps it past the
    // call must retain it.
    virtual void applySpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* frame, TSBReader* reader);
    virtual void applyAnimation(Node* node, Node* parent, const char* name, Animation* animation, TSBReader* reader);
    virtual void applyTexture(Node* node, Node* parent, const char* name, Texture2D* texture, TSBReader* reader);
    virtual void applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader);
    virtual void applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader);
    virtual void applyColorVariance(Node* node, Node* parent, const char* name, const Color4F& color,
                                    const Color4F& variance, TSBReader* reader);
    virtual void applyFlipPair(Node* node, Node* parent, const char* name, bool flipX, bool flipY, TSBReader* reader);
    virtual void applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                                    TSBReader* reader);
    virtual void applyFontFile(Node* node, Node* parent, const char* name, const char* fontFile, TSBReader* reader);
    // The text is a bare pointer although readString returns a std::string, so an override that
    // keeps it must copy the characters.
    virtual void applyString(Node* node, Node* parent, const char* name, const char* text, TSBReader* reader);
    virtual void applyText(Node* node, Node* parent, const char* name, const char* text, TSBReader* reader);
    virtual void applyFontName(Node* node, Node* parent, const char* name, const char* fontName, TSBReader* reader);
    // data is null when the record named no callback.
    virtual void applyMenuCallback(Node* node, Node* parent, const char* name, TSBMenuCallbackData* data,
                                   TSBReader* reader);
    virtual void applyControlCallback(Node* node, Node* parent, const char* name, TSBControlCallbackData* data,
                                      TSBReader* reader);
    // Two nodes meet here: node is the one whose property is being set, fileNode the one that came
    // from the sub-file.
    virtual void applySubFile(Node* node, Node* parent, const char* name, Node* fileNode, TSBReader* reader);

    // Static, so it works from the name alone and can't report which loader or node was involved.
    static void logUnexpectedProperty(const char* name);

    // Belongs to the loader rather than to a node, so a loader used for several nodes has this one
    // map for them all.
    ValueMap _customProperties;
};

} // namespace scenebuilder
} // namespace tessera
