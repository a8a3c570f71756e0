/*
 * Keeps the pictures, sizes and selection flag of a check button in an abstract base, and leaves
 * the reporting of a change to the subclass through one pure virtual hook. The base holds five
 * pictures, each spread over a sprite pointer, a file name, a texture source and an adapt flag, so
 * a change to one picture usually touches several groups of fields. The concrete check box adds a
 * single callback and the touch handling. The base's fields are private, so a subclass reaches
 * them only through the base's methods.
 */
#pragma once
// Two-state widgets: the check button base (box, cross, pressed and disabled looks) and the
// check box, which toggles on every completed touch.

#include <functional>
#include <string>

#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {

class Sprite;

namespace ui {

class AbstractCheckButton : public Widget {
public:
    bool init() override;
    // One `texType` covers all five images here. When they come from different sources, use the
    // single-image loaders below, which each take their own type. The default argument is chosen
    // by the static type of the caller's pointer, so an override should repeat the same default.
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);

    void loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGround(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);

    bool isSelected() const { return _isSelected; }
    void setSelected(bool selected);
    // Stores the number and nothing else: this call does not itself rescale any sprite.
    void setZoomScale(float scale) { _zoomScale = scale; }
    float getZoomScale() const { return _zoomScale; }

    RenderFile getBackNormalFile() const;
    RenderFile getBackPressedFile() const;
    RenderFile getBackDisabledFile() const;
    RenderFile getCrossNormalFile() const;
    RenderFile getCrossDisabledFile() const;

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    // These five getters hand out the base's own pointers, which are null until the sprites have
    // been created.
    Sprite* getRendererBackground() const { return _backGroundBoxRenderer; }
    Sprite* getRendererBackgroundSelected() const { return _backGroundSelectedBoxRenderer; }
    Sprite* getRendererFrontCross() const { return _frontCrossRenderer; }
    Sprite* getRendererBackgroundDisabled() const { return _backGroundBoxDisabledRenderer; }
    Sprite* getRendererFrontCrossDisabled() const { return _frontCrossDisabledRenderer; }

protected:
    AbstractCheckButton();

    // Keeps the base abstract: a new kind of check button must define how a change of selection is
    // reported.
    virtual void notifySelectionChanged(bool selected) = 0;
    void initRenderer() override;
    void onSizeChanged() override;
    void onStateChangedToNormal() override;
    void onStateChangedToPressed() override;
    void onStateChangedToDisabled() override;
    void adaptRenderers() override;
    // Overridden again in CheckBox. The fields copied for this level are private, so the
    // subclass's version has to call this one to carry them over.
    void copyClassSpecificProperties(Widget* model) override;

private:
    bool hasRenderers(const char* call) const;
    void fitSprite(Sprite* sprite, bool background);

    Sprite* _backGroundBoxRenderer = nullptr;
    Sprite* _backGroundSelectedBoxRenderer = nullptr;
    Sprite* _frontCrossRenderer = nullptr;
    Sprite* _backGroundBoxDisabledRenderer = nullptr;
    Sprite* _frontCrossDisabledRenderer = nullptr;
    // Starts true, so isSelected() reports true until initialization or setSelected() changes it.
    bool _isSelected = true;
    // Only three of the five pictures have a loaded flag; the normal background and the normal
    // cross have none.
    bool _isBackgroundSelectedTextureLoaded = false;
    bool _isBackgroundDisabledTextureLoaded = false;
    bool _isFrontCrossDisabledTextureLoaded = false;
    TextureResType _backGroundTexType = TextureResType::LOCAL;
    TextureResType _backGroundSelectedTexType = TextureResType::LOCAL;
    TextureResType _frontCrossTexType = TextureResType::LOCAL;
    TextureResType _backGroundDisabledTexType = TextureResType::LOCAL;
    TextureResType _frontCrossDisabledTexType = TextureResType::LOCAL;
    float _zoomScale = 0.1f;
    float _backgroundTextureScaleX = 1.0f;
    float _backgroundTextureScaleY = 1.0f;
    // One flag per picture, so a single sprite can be marked for fitting without the other four.
    // All start true because nothing has been fitted yet.
    bool _backGroundBoxRendererAdaptDirty = true;
    bool _backGroundSelectedBoxRendererAdaptDirty = true;
    bool _frontCrossRendererAdaptDirty = true;
    bool _backGroundBoxDisabledRendererAdaptDirty = true;
    bool _frontCrossDisabledRendererAdaptDirty = true;
    std::string _backGroundFileName;
    std::string _backGroundSelectedFileName;
    std::string _frontCrossFileName;
    std::string _backGroundDisabledFileName;
    std::string _frontCrossDisabledFileName;
};

class CheckBox : public AbstractCheckButton {
public:
    // The values run opposite to a bool: SELECTED is 0 and UNSELECTED is 1. Casting a `selected`
    // flag of true would give UNSELECTED, so map it with a condition.
    enum class EventType { SELECTED = 0, UNSELECTED };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    // Takes only the normal background and the cross, for a box without pressed or disabled
    // pictures.
    static CheckBox* create(const std::string& backGround, const std::string& cross,
                            TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    std::string getDescription() const override { return "CheckBox"; }
    // Despite its name it replaces the callback: there is one slot, so a second listener drops the
    // first, and an empty function clears it.
    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }
    void onTouchEnded(Touch* touch, Event* event) override;

protected:
    // Protected, so outside code obtains a box through the static functions above.
    CheckBox() = default;

    void notifySelectionChanged(bool selected) override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

private:
    ccCheckBoxCallback _checkBoxEventCallback;
};

} // namespace ui
} // namespace tessera
