/*
 * Turns the records of a scene document into engine nodes and fills in their properties. A loader
 * that can be created overrides newNode to pick the node's class, and overrides one apply hook for
 * each kind of value it handles. TSBReader looks a loader up by class name, has it make the node
 * and then has it read the properties, so the hooks work on a node that already exists. Each hook
 * gets the property's name with the decoded value, so one hook can serve several properties.
 * Derived loaders keep the hooks of their base unless they override them again.
 */
#pragma once
// The loaders of the node classes the older scene editor can place.

#include "tessera/editor-support/scenebuilder/TSBNodeLoader.h"

namespace tessera {
namespace scenebuilder {

// Gives each concrete loader a create() that builds exactly that class and returns it
// autoreleased, so whoever keeps the loader must retain it. Without this line in MenuLoader,
// MenuLoader::create() would still compile through the inherited function, but would build a
// LayerLoader. The macro is undefined again at the end of the header so that it does not leak into
// the files that include it.
#define TSB_LOADER_CREATE(T) \
    static T* create() { return autoreleased(new T()); }

// Base of the colour, gradient and menu loaders, none of which overrides applyFlag: a change to
// the flag handling here reaches them too.
class LayerLoader : public NodeLoader {
public:
    TSB_LOADER_CREATE(LayerLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
    void applyFlag(Node* node, Node* parent, const char* name, bool value, TSBReader* reader) override;
};

// Adds colour, byte and blend values to a plain layer; flags still go to LayerLoader::applyFlag.
class LayerColorLoader : public LayerLoader {
public:
    TSB_LOADER_CREATE(LayerColorLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
    // A Color3B has red, green and blue but no alpha. A single value from 0 to 255 comes through
    // applyByte instead.
    void applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader) override;
    void applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader) override;
    void applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                            TSBReader* reader) override;
};

// Derives from LayerLoader, not from LayerColorLoader, so its colour, byte and blend hooks are its
// own. A change made for colour layers does not carry over to gradients.
class LayerGradientLoader : public LayerLoader {
public:
    TSB_LOADER_CREATE(LayerGradientLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
    void applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader) override;
    void applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader) override;
    void applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                            TSBReader* reader) override;
    void applyPoint(Node* node, Node* parent, const char* name, const Vec2& point, TSBReader* reader) override;
};

// Differs from LayerLoader only in the node it makes; the properties take the same path.
class MenuLoader : public LayerLoader {
public:
    TSB_LOADER_CREATE(MenuLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
};

class SpriteLoader : public NodeLoader {
public:
    TSB_LOADER_CREATE(SpriteLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
    void applySpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* frame, TSBReader* reader) override;
    // Both directions come in one call, as one property, and do not pass through applyFlag.
    void applyFlipPair(Node* node, Node* parent, const char* name, bool flipX, bool flipY, TSBReader* reader) override;
    void applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader) override;
    void applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader) override;
    void applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                            TSBReader* reader) override;
};

class LabelBMFontLoader : public NodeLoader {
public:
    TSB_LOADER_CREATE(LabelBMFontLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
    void applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader) override;
    void applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader) override;
    void applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                            TSBReader* reader) override;
    // Font and text are separate properties and come in separate calls, so the label can have one
    // before the other.
    void applyFontFile(Node* node, Node* parent, const char* name, const char* fontFile, TSBReader* reader) override;
    void applyText(Node* node, Node* parent, const char* name, const char* text, TSBReader* reader) override;
};

// Shares only NodeLoader with LabelBMFontLoader. Colour, byte, blend and text hooks exist in both
// classes, so a change meant for all labels has to be made twice.
class LabelTTFLoader : public NodeLoader {
public:
    TSB_LOADER_CREATE(LabelTTFLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
    void applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader) override;
    void applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader) override;
    void applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                            TSBReader* reader) override;
    void applyFontName(Node* node, Node* parent, const char* name, const char* fontName, TSBReader* reader) override;
    void applyText(Node* node, Node* parent, const char* name, const char* text, TSBReader* reader) override;
    // A different hook from applyFloat: overriding one does not catch values delivered to the
    // other, so the override has to match the kind of the property.
    void applyScaledFloat(Node* node, Node* parent, const char* name, float value, TSBReader* reader) override;
    void applyLabelledInteger(Node* node, Node* parent, const char* name, int value, TSBReader* reader) override;
    void applySize(Node* node, Node* parent, const char* name, const Size& size, TSBReader* reader) override;
};

class Scale9SpriteLoader : public NodeLoader {
public:
    TSB_LOADER_CREATE(Scale9SpriteLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
    void applySpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* frame, TSBReader* reader) override;
    void applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader) override;
    void applyByte(Node* node, Node* parent, const char* name, unsigned char value, TSBReader* reader) override;
    void applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                            TSBReader* reader) override;
    void applySize(Node* node, Node* parent, const char* name, const Size& size, TSBReader* reader) override;
    void applyFloat(Node* node, Node* parent, const char* name, float value, TSBReader* reader) override;
};

class ScrollViewLoader : public NodeLoader {
public:
    TSB_LOADER_CREATE(ScrollViewLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
    void applySize(Node* node, Node* parent, const char* name, const Size& size, TSBReader* reader) override;
    void applyFlag(Node* node, Node* parent, const char* name, bool value, TSBReader* reader) override;
    // TSBReader swaps a node for its embedded root only when the node is a TSBFile. A scroll view
    // stays in the graph itself, so it is up to this hook to put fileNode to use.
    void applySubFile(Node* node, Node* parent, const char* name, Node* fileNode, TSBReader* reader) override;
    void applyFloat(Node* node, Node* parent, const char* name, float value, TSBReader* reader) override;
    void applyLabelledInteger(Node* node, Node* parent, const char* name, int value, TSBReader* reader) override;
};

// Works in step with TSBReader::readNodeRecord, which checks for a TSBFile once the properties are
// read, takes the file node out of it and carries on with that node in its place. When the file
// node is null, the TSBFile itself stays in the graph as an empty node.
class TSBFileLoader : public NodeLoader {
public:
    TSB_LOADER_CREATE(TSBFileLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
    void applySubFile(Node* node, Node* parent, const char* name, Node* fileNode, TSBReader* reader) override;
};

// Never registered itself: the menu-item properties every item class shares.
class MenuItemLoader : public NodeLoader {
protected:
    void applyMenuCallback(Node* node, Node* parent, const char* name, TSBMenuCallbackData* data,
                           TSBReader* reader) override;
    void applyFlag(Node* node, Node* parent, const char* name, bool value, TSBReader* reader) override;
};

// Callbacks and flags are handled by MenuItemLoader; this class adds only the node and its images.
class MenuItemImageLoader : public MenuItemLoader {
public:
    TSB_LOADER_CREATE(MenuItemImageLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
    // All sprite frames of the item come through this one hook, so the name has to tell which
    // image is meant.
    void applySpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* frame, TSBReader* reader) override;
};

// Never registered itself: the properties every control shares.
class ControlLoader : public NodeLoader {
protected:
    void applyFlag(Node* node, Node* parent, const char* name, bool value, TSBReader* reader) override;
    void applyControlCallback(Node* node, Node* parent, const char* name, TSBControlCallbackData* data,
                              TSBReader* reader) override;
};

class ControlButtonLoader : public ControlLoader {
public:
    TSB_LOADER_CREATE(ControlButtonLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
    // Replaces ControlLoader::applyFlag for buttons. The flags shared by all controls reach the
    // base version only if this override passes them on.
    void applyFlag(Node* node, Node* parent, const char* name, bool value, TSBReader* reader) override;
    void applyString(Node* node, Node* parent, const char* name, const char* text, TSBReader* reader) override;
    void applyFontName(Node* node, Node* parent, const char* name, const char* fontName, TSBReader* reader) override;
    void applyScaledFloat(Node* node, Node* parent, const char* name, float value, TSBReader* reader) override;
    void applyColor(Node* node, Node* parent, const char* name, const Color3B& color, TSBReader* reader) override;
    void applySpriteFrame(Node* node, Node* parent, const char* name, SpriteFrame* frame, TSBReader* reader) override;
    void applyPoint(Node* node, Node* parent, const char* name, const Vec2& point, TSBReader* reader) override;
    void applySize(Node* node, Node* parent, const char* name, const Size& size, TSBReader* reader) override;
};

class ParticleSystemQuadLoader : public NodeLoader {
public:
    TSB_LOADER_CREATE(ParticleSystemQuadLoader)
protected:
    Node* newNode(Node* parent, TSBReader* reader) override;
    // Kept apart from applyInteger below: the two hooks serve different kinds of integer property,
    // and a value sent to one is not seen by the other.
    void applyLabelledInteger(Node* node, Node* parent, const char* name, int value, TSBReader* reader) override;
    void applyPoint(Node* node, Node* parent, const char* name, const Vec2& point, TSBReader* reader) override;
    void applyFloat(Node* node, Node* parent, const char* name, float value, TSBReader* reader) override;
    void applyInteger(Node* node, Node* parent, const char* name, int value, TSBReader* reader) override;
    // The Vec2 is no position here: it carries the two floats of one property, where applyFloat
    // gets a single one.
    void applyFloatVariance(Node* node, Node* parent, const char* name, const Vec2& value, TSBReader* reader) override;
    // Uses Color4F, which has float channels and an alpha, unlike the Color3B taken by the other
    // loaders' colour hooks.
    void applyColorVariance(Node* node, Node* parent, const char* name, const Color4F& color, const Color4F& variance,
                            TSBReader* reader) override;
    void applyBlendFunction(Node* node, Node* parent, const char* name, const BlendFunc& blend,
                            TSBReader* reader) override;
    // Gets a whole texture, where the sprite loaders get a SpriteFrame that may cover just a part
    // of one.
    void applyTexture(Node* node, Node* parent, const char* name, Texture2D* texture, TSBReader* reader) override;
};

#undef TSB_LOADER_CREATE

} // namespace scenebuilder
} // namespace tessera
