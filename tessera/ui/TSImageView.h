/*
 * Declares two widgets, a still picture and a progress bar, that share one scheme: a renderer
 * shown inside the widget, the natural size of its picture, and a dirty flag that delays fitting
 * until adaptRenderers(). Setters store their values here and pass them to the renderer when it
 * can use them. Objects come from the static create() functions, which also initialise them.
 */
#pragma once
// A widget showing one image, whole or stretched, optionally sliced by cap insets.

#include <string>

#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {
namespace ui {

// A forward declaration is enough, as only pointers to it appear here.
class Scale9Sprite;

class ImageView : public Widget {
public:
    static ImageView* create();
    static ImageView* create(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    static Ref* createInstance();

    std::string getDescription() const override { return "ImageView"; }
    bool init() override;
    virtual bool init(const std::string& fileName, TextureResType type);

    void loadTexture(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void setTextureRect(const Rect& rect);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _imageTextureSize; }
    RenderFile getRenderFile() const;
    Scale9Sprite* getImageRenderer() const { return _imageRenderer; }

protected:
    // Protected, so outside code has to go through create(), while subclasses can still be built.
    ImageView() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

private:
    void setupTexture();

    bool _scale9Enabled = false;
    // The last sizing mode accepted by ignoreContentAdaptWithSize(), kept for switching slicing on
    // and off.
    bool _prevIgnoreSize = true;
    // Already limited to the picture's size, and handed to the renderer only while slicing is on.
    Rect _capInsets;
    // Null until initRenderer() has run. The widget does not retain it itself; it relies on the
    // protected child list.
    Scale9Sprite* _imageRenderer = nullptr;
    TextureResType _imageTexType = TextureResType::LOCAL;
    // The picture's natural size, refreshed by setupTexture() and unaffected by resizing the
    // widget.
    Size _imageTextureSize;
    // Starts true so that the first adaptRenderers() does a fit.
    bool _imageRendererAdaptDirty = true;
    std::string _textureFile;
};

class LoadingBar : public Widget {
public:
    // Names the edge the bar grows from: LEFT fills towards the right, RIGHT towards the left.
    enum class Direction { LEFT = 0, RIGHT };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0);
    static LoadingBar* create(const std::string& textureName, TextureResType type, float percentage = 0);
    static Ref* createInstance();

    std::string getDescription() const override { return "LoadingBar"; }

    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void loadTexture(const std::string& texture, TextureResType type = TextureResType::LOCAL);
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }
    RenderFile getRenderFile() const;
    Scale9Sprite* getBarRenderer() const { return _barRenderer; }

protected:
    LoadingBar() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

private:
    void setupTexture();
    void applyFlip();
    void barRendererScaleChangedWithSize();
    void updateProgressBar();

    Direction _direction = Direction::LEFT;
    // Within 0..100, as setPercent() clamps it.
    float _percent = 100;
    // The bar's length at 100 percent. While it is zero, setPercent() stores its value without
    // redrawing.
    float _totalLength = 0;
    Scale9Sprite* _barRenderer = nullptr;
    TextureResType _renderBarTexType = TextureResType::LOCAL;
    // The size of the whole picture, never of the part now showing.
    Size _barRendererTextureSize;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    bool _barRendererAdaptDirty = true;
    std::string _textureFile;
};

} // namespace ui
} // namespace tessera
