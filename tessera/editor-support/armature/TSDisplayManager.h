#pragma once
#include <string>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSVector.h"
#include "tessera/editor-support/armature/TSDatas.h"
#include "tessera/scene2d/TSNode.h"

namespace studio {

class Bone;
class Skin;
class ColliderDetector;

// One display of a bone: its node and its description.
class DecorativeDisplay : public tessera::Ref {
public:
    static DecorativeDisplay* create();
    ~DecorativeDisplay() override;
    virtual bool init() { return true; }
    // Refused, with a log line, when the display holds the bone whose list holds this entry.
    virtual void setDisplay(tessera::Node* display);
    virtual tessera::Node* getDisplay() const { return _display; }
    virtual void setDisplayData(DisplayData* data);
    virtual DisplayData* getDisplayData() const { return _displayData; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }

protected:
    friend class DisplayManager;

    tessera::Node* _display = nullptr;              // retained
    DisplayData* _displayData = nullptr;            // retained
    ColliderDetector* _colliderDetector = nullptr;  // retained
    Bone* _bone = nullptr; // not retained: the bone whose display list holds this entry, if any
};

// A bone's displays by index and the one shown.
class DisplayManager : public tessera::Ref {
    friend class DecorativeDisplay;

public:
    static DisplayManager* create(Bone* bone);
    DisplayManager() = default;
    ~DisplayManager() override;

    virtual bool init(Bone* bone);
    virtual void initDisplayList(BoneData* boneData);

    // An index outside the list appends a new entry.
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(tessera::Node* display, int index);
    // Indexes outside the list (they come from files) are refused with a log line.
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    const tessera::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }
    tessera::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    int getDisplayRenderNodeType() const { return _displayType; }
    int getCurrentDisplayIndex() const { return _displayIndex; }
    // A display that holds the bone is refused with a log line: the armature would draw it
    // inside itself.
    virtual void setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay);
    virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return _currentDecoDisplay; }
    // Null for an index outside the list.
    virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;
    // The bone lets go of this manager (it goes, or makes another): the display shown is
    // hidden, and the entries, their detectors and their nodes no longer name the bone.
    void forgetBone();

    // Forgotten when there is no display yet.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }
    tessera::Size getContentSize() const;
    tessera::Rect getBoundingBox() const;
    tessera::Vec2 getAnchorPoint() const;
    tessera::Vec2 getAnchorPointInPoints() const;
    // World coordinates; only image displays contain points.
    virtual bool containPoint(const tessera::Vec2& point) const;
    virtual bool containPoint(float x, float y) const { return containPoint(tessera::Vec2(x, y)); }
    virtual void setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
    virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

protected:
    DecorativeDisplay* entryFor(int index);
    void refreshIfCurrent(int index);
    // Whether the bone may show the entry's node (logs why not).
    bool mayShow(const DecorativeDisplay* decoDisplay, const char* who) const;
    // The entries leave the list: they no longer answer to the bone, nor do their detectors,
    // and their nodes are let go of unless the bone still shows or lists them.
    void forgetEntries();
    // A node becomes a display of the list: a particle system hangs from the bone's particle
    // space (taken out of where it was), which gives it the armature's place in the world.
    void adoptDisplay(tessera::Node* display);
    // A node that may no longer be one of the bone's displays: unless the bone still shows or
    // lists it, it no longer names the bone (a skin its bone, an armature its parent bone, a
    // particle system the space as its parent). `unlinkDisplay` does so whatever the list holds.
    void releaseDisplay(tessera::Node* display);
    void unlinkDisplay(tessera::Node* display);

    tessera::Vector<DecorativeDisplay*> _decoDisplayList;
    tessera::Node* _displayRenderNode = nullptr; // retained
    int _displayType = DISPLAY_NONE;
    DecorativeDisplay* _currentDecoDisplay = nullptr; // retained (a script may pass its own)
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    Bone* _bone = nullptr; // not retained: the bone forgets this manager as it goes
    // The parent of the list's particle systems, made with the first (retained; see the .cpp).
    tessera::Node* _particleSpace = nullptr;
};

// Makes and updates display nodes from their descriptions.
class DisplayBuilder {
public:
    static void addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void updateDisplay(Bone* bone, float dt, bool dirty);

    static void addSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void applyTextureData(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName, Skin* skin);
    static void addArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void addParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
    static void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    static void updateParticleDisplay(Bone* bone, tessera::Node* display, float dt);
};

} // namespace studio
