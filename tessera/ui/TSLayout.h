/*
 * Gives a layout manager a narrow view of a container widget: through LayoutProtocol the manager
 * reads a content size and a child list, and Layout answers both straight from its own node state.
 * Requests to rearrange are gathered in a dirty flag, while drawing enters through visit, with one
 * private visit for each clipping type and render commands kept as members. Focus search enters
 * through findNextFocusedWidget and is split over private helpers that share a flag and a depth
 * counter held in the object.
 */
#pragma once
// The container widget: arranges its widget children with a layout manager, clips them by
// stencil or scissor, and shows a colour, gradient or image background.

#include <memory>
#include <string>
#include <utility>

#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSGroupCommand.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {

// Declarations are enough for these and the two in ui below, because this header names them only
// as pointers or as the argument of a unique_ptr. Code that calls their methods has to include
// their own headers.
class DrawNode;
class LayerColor;
class LayerGradient;
class StencilStateManager;

namespace ui {

class LayoutManager;
class Scale9Sprite;

// What a layout manager sees of its container.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    // Handed out by reference, without a snapshot. A caller that adds or removes elements while
    // walking the list could be changing it under its own loop.
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

// The texture type and file an image widget shows; the second name stays empty.
struct RenderFile {
    RenderFile() = default;
    // The enum is stored as its plain int value, so a reader has to cast it back to compare it.
    // The name is taken by value and moved into place, which spares a second string copy.
    RenderFile(Widget::TextureResType textureType, std::string fileName)
        : type(static_cast<int>(textureType)), file(std::move(fileName)) {}

    int type = 0;
    std::string file;
    std::string plist;
};

// A manager works with the LayoutProtocol side of the object, whose address need not equal that of
// the Widget side. Convert between the two with a C++ cast, not by way of void*.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type { ABSOLUTE = 0, VERTICAL, HORIZONTAL, RELATIVE };
    // The kind of clipping is stored apart from the switch for it: by the member defaults a layout
    // has STENCIL chosen while _clippingEnabled is still false.
    enum class ClippingType { STENCIL = 0, SCISSOR };
    enum class BackGroundColorType { NONE = 0, SOLID, GRADIENT };

    static Layout* create();
    static Ref* createInstance();
    ~Layout() override;

    std::string getDescription() const override { return "Layout"; }
    bool init() override;

    // The overloads are overridden together, as an override of just one would hide the others from
    // a caller that holds a Layout.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    virtual void forceDoLayout();
    // Raises the flag and arranges nothing, so many requests in a row cost no more than one.
    // Children still have their old places when it returns.
    virtual void requestDoLayout() { _doLayoutDirty = true; }
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    // The whole content size is reported, with no padding taken off, so a manager that wants an
    // inner border has to subtract it itself.
    Size getLayoutContentSize() const override { return getContentSize(); }
    // The list is typed by Node, so plain nodes can stand in it beside widgets, and a manager has
    // to pick out those it can place.
    const Vector<Node*>& getLayoutElements() const override { return getChildren(); }

    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _cColor; }
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundStartColor() const { return _gStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gEndColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _cOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    void setBackGroundImage(const std::string& fileName, TextureResType type = TextureResType::LOCAL);
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(uint8_t opacity);
    uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    void removeBackGroundImage();
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    RenderFile getRenderFile() const;

    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    // Picks the index of the child that takes the focus when it enters this layout.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    // The using line below brings back the other visit overloads of Node, which this override
    // would otherwise hide.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void onEnter() override;
    void onExit() override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

    // This layout's scissor rectangle in world points.
    const Rect& getClippingRect();

protected:
    Layout();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

    bool _isInterceptTouch = false;
    // Starts true, so a layout that was never arranged already counts as needing it.
    bool _doLayoutDirty = true;

private:
    void supplyTheLayoutParameterLackToChild(Widget* child);
    void addBackGroundImage();
    void placeBackGroundImage();
    void drawStencilShape();
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    Layout* clippingParent() const;
    // Its clipping stencil, which a handler may let go of before the frame is drawn.
    void appendDrawResources(std::vector<Ref*>& resources) const override;

    bool _backGroundScale9Enabled = false;
    // Null at the start: code that reaches for the image must allow for a layout without one.
    Scale9Sprite* _backGroundImage = nullptr;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    // The solid colour and the two gradient ends have fields of their own, so a switch between
    // background types need not lose either choice.
    Color3B _cColor = Color3B::WHITE;
    Color3B _gStartColor = Color3B::WHITE;
    Color3B _gEndColor = Color3B::WHITE;
    // A unit vector along negative y, which points down where y grows upward.
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    uint8_t _cOpacity = 255;
    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr;
    bool _scissorOldState = false;
    Rect _clippingOldRect;
    Rect _clippingRect;
    // Starts true, so the first request cannot take the untouched _clippingRect for a computed
    // one.
    bool _clippingRectDirty = true;
    // Owned by this layout alone and freed with it. As its type is only declared here, the
    // constructor and destructor of Layout must be defined where the type is complete; an inline
    // default for either would not build.
    std::unique_ptr<StencilStateManager> _stencilStateManager;
    // Members and not locals, so that the commands outlast the visit that fills them; the drawing
    // of the frame comes later.
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
    bool _loopFocus = false;
    bool _passFocusToChild = true;

private:
    Widget* findNextFocusedWidgetGuarded(FocusDirection direction, Widget* current);
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    Widget* enterOrFocusChild(FocusDirection direction, Widget* current, Widget* child);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current, int budget);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current, int budget);
    Widget* leaveAtTheEnd(FocusDirection direction, Widget* current);
    Widget* findFocusEnabledChildWidgetByIndex(ssize_t index) const;
    bool checkFocusEnabledChild() const;
    int findFirstFocusEnabledWidgetIndex() const;
    // Takes and returns the same types as onPassFocusToChild, as does the farthest search below,
    // so either can be bound to it unchanged.
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    float calculateNearestDistance(Widget* baseWidget);
    float calculateFarthestDistance(Widget* baseWidget);
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    Widget* findFirstNonLayoutWidget();
    Size getLayoutAccumulatedSize() const;
    // This and the next two are static: they work from the widget passed in and can be asked about
    // one that is not a child of this layout.
    static Vec2 getWorldCenterPoint(Widget* widget);
    static bool isLastWidgetInContainer(Widget* widget, FocusDirection direction);
    static bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction);

    bool _isFocusPassing = false;
    // Kept in the object and not passed as an argument, so nested calls on one layout share the
    // value. Code that raises it has to lower it on each way out, or a later search starts from a
    // stale count.
    int _focusSearchDepth = 0;
};

} // namespace ui
} // namespace tessera
