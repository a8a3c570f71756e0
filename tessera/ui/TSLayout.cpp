/*
 * Implements a container widget that arranges its children, paints a colour and an image behind
 * them, and can clip them to its rectangle. Changes to children, size or type only set dirty
 * flags; visit() then adapts, arranges and draws, in that order. Background settings are stored
 * even when their nodes do not exist, and are applied when those are made. Clipping works either
 * through a stencil node, which is kept outside the child lists and so is retained, entered and
 * left by hand, or through a scissor rectangle cached in world coordinates.
 */
#include "tessera/ui/TSLayout.h"

#include <algorithm>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSClippingNode.h"
#include "tessera/scene2d/TSDrawNode.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/ui/TSLayoutManager.h"
#include "tessera/ui/TSScale9Sprite.h"

namespace tessera {
namespace ui {

namespace {
const ObjectFactory::TypeEntry kLayoutTypeEntry("Layout", &Layout::createInstance);
// The colour lies under the image, and both are negative so that they are drawn before the
// layout's own draw() and before children of order zero or more.
constexpr int kLayoutBackGroundColorZ = -2;
constexpr int kLayoutBackGroundImageZ = -1;
constexpr int kLayoutRendererTag = -1;
} // namespace

Layout::Layout() : _stencilStateManager(new StencilStateManager()) {}

// Balances the retain() in setClippingEnabled(). The stencil is in no child list, so the layout
// must give up this reference itself.
Layout::~Layout() { TS_SAFE_RELEASE(_clippingStencil); }

Layout* Layout::create() {
    Layout* layout = new (std::nothrow) Layout();
    if (layout != nullptr && layout->init()) {
        layout->autorelease();
        return layout;
    }
    delete layout;
    return nullptr;
}

Ref* Layout::createInstance() { return Layout::create(); }

bool Layout::init() {
    if (!Widget::init()) return false;
    // A layout keeps an explicit size instead of following a renderer. It begins empty, with its
    // anchor at the lower left corner.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // The callback holds a plain pointer to this layout, so it must not outlive it or be handed to
    // another one.
    onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

// ---- Children ----

void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    // Callers pass the result of a dynamic_cast, so null also stands for a child that is not a
    // widget; such a child needs no parameter.
    if (child == nullptr) return;
    switch (_layoutType) {
    case Type::HORIZONTAL:
    case Type::VERTICAL:
        // The cast gives null for a missing parameter and for one of the wrong kind, so both are
        // replaced. A suitable one is kept with its settings: going from VERTICAL to HORIZONTAL
        // changes nothing, while going to RELATIVE discards the linear parameter.
        if (dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()) == nullptr) {
            child->setLayoutParameter(LinearLayoutParameter::create());
        }
        break;
    case Type::RELATIVE:
        if (dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()) == nullptr) {
            child->setLayoutParameter(RelativeLayoutParameter::create());
        }
        break;
    default:
        break;
    }
}

// A null child goes on to the node's own refusal, a log line.
void Layout::addChild(Node* child) {
    addChild(child, child != nullptr ? child->getLocalZOrder() : 0,
             child != nullptr ? child->getTag() : Node::INVALID_TAG);
}

void Layout::addChild(Node* child, int localZOrder) {
    addChild(child, localZOrder, child != nullptr ? child->getTag() : Node::INVALID_TAG);
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
    // The parameter is supplied before the child joins, so the child is ready for the manager from
    // its first layout pass.
    supplyTheLayoutParameterLackToChild(dynamic_cast<Widget*>(child));
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    // This overload does not pass through the one with a tag, so it has to supply the parameter
    // and set the flag itself.
    supplyTheLayoutParameterLackToChild(dynamic_cast<Widget*>(child));
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    // Set whether or not the child was found; at worst this costs one extra layout pass.
    _doLayoutDirty = true;
}

void Layout::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// ---- Layout ----

void Layout::setLayoutType(Type type) {
    _layoutType = type;
    // Children added under another type may carry the wrong kind of parameter, which the new
    // manager could not use.
    for (Node* child : _children) supplyTheLayoutParameterLackToChild(dynamic_cast<Widget*>(child));
    _doLayoutDirty = true;
}

void Layout::forceDoLayout() {
    // The request has to come first, since doLayout() returns at once when nothing is marked
    // dirty.
    requestDoLayout();
    doLayout();
}

LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        // Other types have no manager, so doLayout() leaves their children where they were put.
        return nullptr;
    }
}

void Layout::doLayout() {
    if (!_doLayoutDirty) return;
    // Puts the children in their sorted order before the manager walks through them.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager()) manager->doLayout(this);
    // Cleared last, so marks raised by the manager's own moves do not start another pass on the
    // next visit.
    _doLayoutDirty = false;
}

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    // The stencil is a polygon drawn to the old size and would go on clipping there unless it is
    // redrawn.
    if (_clippingEnabled && _clippingStencil != nullptr) drawStencilShape();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    placeBackGroundImage();
    if (_colorRender != nullptr) _colorRender->setContentSize(_contentSize);
    if (_gradientRender != nullptr) _gradientRender->setContentSize(_contentSize);
}

// The stencil runs with the layout as a child would: it enters once the layout has (not if a
// handler took it out meanwhile), and leaves before it, so that a layout put back by a
// handler during its exit enters again with its stencil.
void Layout::onEnter() {
    Widget::onEnter();
    enterKeptNode(_clippingStencil);
    _doLayoutDirty = true;
    // The layout may have entered under a different parent or position, so a cached world
    // rectangle can no longer be relied on.
    _clippingRectDirty = true;
}

void Layout::onExit() {
    leaveKeptNode(_clippingStencil);
    Widget::onExit();
}

// The stencil is in no child list, so it has to be named here separately. The entry is null while
// there is no stencil.
void Layout::appendDrawResources(std::vector<Ref*>& resources) const { resources.push_back(_clippingStencil); }

void Layout::setCameraMask(unsigned short mask, bool applyChildren) {
    Widget::setCameraMask(mask, applyChildren);
    // Passed on by hand because the base call reaches the children but not the stencil; with a
    // differing mask the two could be drawn for different cameras.
    if (_clippingStencil != nullptr) _clippingStencil->setCameraMask(mask, applyChildren);
}

// ---- Background colour ----

void Layout::setBackGroundColorType(BackGroundColorType type) {
    if (_colorType == type) return;
    // The old layer goes before the new one is made, so at most one of _colorRender and
    // _gradientRender is set. Removal can free the node, hence the pointer is cleared at once.
    if (_colorRender != nullptr && type != BackGroundColorType::SOLID) {
        removeProtectedChild(_colorRender, true);
        _colorRender = nullptr;
    }
    if (_gradientRender != nullptr && type != BackGroundColorType::GRADIENT) {
        removeProtectedChild(_gradientRender, true);
        _gradientRender = nullptr;
    }
    _colorType = type;
    // The new layer is filled from the stored values, so a colour or opacity chosen while another
    // type was active still takes effect.
    if (type == BackGroundColorType::SOLID) {
        _colorRender = LayerColor::create();
        _colorRender->setContentSize(_contentSize);
        _colorRender->setOpacity(_cOpacity);
        _colorRender->setColor(_cColor);
        addProtectedChild(_colorRender, kLayoutBackGroundColorZ, kLayoutRendererTag);
    } else if (type == BackGroundColorType::GRADIENT) {
        _gradientRender = LayerGradient::create();
        _gradientRender->setContentSize(_contentSize);
        _gradientRender->setOpacity(_cOpacity);
        _gradientRender->setStartColor(_gStartColor);
        _gradientRender->setEndColor(_gEndColor);
        _gradientRender->setVector(_alongVector);
        addProtectedChild(_gradientRender, kLayoutBackGroundColorZ, kLayoutRendererTag);
    }
}

void Layout::setBackGroundColor(const Color3B& color) {
    // Kept even without a solid layer, for setBackGroundColorType() to use later.
    _cColor = color;
    if (_colorRender != nullptr) _colorRender->setColor(color);
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor) {
    _gStartColor = startColor;
    _gEndColor = endColor;
    if (_gradientRender != nullptr) {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    // One opacity serves both the solid and the gradient layer, so it survives a change of type.
    _cOpacity = opacity;
    if (_colorType == BackGroundColorType::SOLID && _colorRender != nullptr) _colorRender->setOpacity(opacity);
    if (_colorType == BackGroundColorType::GRADIENT && _gradientRender != nullptr) {
        _gradientRender->setOpacity(opacity);
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender != nullptr) _gradientRender->setVector(vector);
}

// ---- Background image ----

void Layout::addBackGroundImage() {
    _backGroundImage = Scale9Sprite::create();
    _backGroundImage->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(_backGroundImage, kLayoutBackGroundImageZ, kLayoutRendererTag);
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

void Layout::placeBackGroundImage() {
    if (_backGroundImage == nullptr) return;
    _backGroundImage->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    // A sliced image is stretched over the layout, a plain one keeps its natural size in the
    // centre. In a 300x200 layout a 100x50 image sits at (150, 100) and measures 300x200 when
    // sliced, 100x50 when not.
    _backGroundImage->setPreferredSize(_backGroundScale9Enabled ? _contentSize : _backGroundImageTextureSize);
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType type) {
    // An empty name keeps the present image; removeBackGroundImage() is the way to take it away.
    if (fileName.empty()) return;
    if (_backGroundImage == nullptr) {
        addBackGroundImage();
        // The slicing flag outlives removeBackGroundImage(), so a renderer made afresh has to take
        // it on.
        _backGroundImage->setRenderingType(_backGroundScale9Enabled ? Scale9Sprite::RenderingType::SLICE
                                                                    : Scale9Sprite::RenderingType::SIMPLE);
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = type;
    if (type == TextureResType::LOCAL) {
        _backGroundImage->initWithFile(fileName);
    } else if (type == TextureResType::PLIST) {
        _backGroundImage->initWithSpriteFrameName(fileName);
    }
    // Measured straight after loading, before placeBackGroundImage() can stretch the image to the
    // layout's size.
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    placeBackGroundImage();
    // Tint and opacity are kept by the layout and applied again to each newly loaded image.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (_backGroundScale9Enabled == enabled) return;
    _backGroundScale9Enabled = enabled;
    // Makes sure a renderer exists for the calls below. That holds even with no file name stored,
    // since setBackGroundImage() then returns early and leaves the empty renderer in place.
    if (_backGroundImage == nullptr) {
        addBackGroundImage();
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    _backGroundImage->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                               : Scale9Sprite::RenderingType::SIMPLE);
    _backGroundImage->setPreferredSize(enabled ? _contentSize : _backGroundImageTextureSize);
    // Insets given while slicing was off were only stored; this passes them on now that the flag
    // is set.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    // Stored exactly as given, without being limited to the image's size.
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage != nullptr) _backGroundImage->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const Color3B& color) {
    _backGroundImageColor = color;
    if (_backGroundImage != nullptr) _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage != nullptr) _backGroundImage->setOpacity(opacity);
}

void Layout::removeBackGroundImage() {
    if (_backGroundImage == nullptr) return;
    removeProtectedChild(_backGroundImage, true);
    _backGroundImage = nullptr;
    // The name and size belong to the removed image. Colour, opacity, insets and the slicing flag
    // stay and apply to the next one.
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

RenderFile Layout::getRenderFile() const { return RenderFile(_bgImageTexType, _backGroundImageFileName); }

// ---- Clipping ----

void Layout::drawStencilShape() {
    // A DrawNode adds each shape to those it already holds, so without this the old rectangle
    // would remain part of the mask after the layout shrinks.
    _clippingStencil->clear();
    const Vec2 corners[4] = {Vec2::ZERO, Vec2(_contentSize.width, 0), Vec2(_contentSize.width, _contentSize.height),
                             Vec2(0, _contentSize.height)};
    _clippingStencil->drawPolygon(corners, 4, Color4F(0, 1, 0, 1), 0, Color4F(0, 0, 0, 0));
}

void Layout::setClippingEnabled(bool enabled) {
    if (_clippingEnabled == enabled) return;
    _clippingEnabled = enabled;
    // Scissor clipping needs no node: the flag alone makes visit() take that path.
    if (_clippingType != ClippingType::STENCIL) return;
    if (enabled) {
        _clippingStencil = DrawNode::create();
        // No parent holds the stencil, so without this reference it would be freed when the
        // autorelease pool drains.
        _clippingStencil->retain();
        drawStencilShape();
        enterKeptNode(_clippingStencil);
    } else if (_clippingStencil != nullptr) {
        DrawNode* stencil = _clippingStencil;
        // The member is cleared before the stencil leaves, so code run during its exit finds no
        // stencil and cannot release it a second time. The local pointer keeps it reachable until
        // the release below.
        _clippingStencil = nullptr;
        leaveKeptNode(stencil);
        stencil->release();
    }
}

void Layout::setClippingType(ClippingType type) {
    if (_clippingType == type) return;
    const bool wasOn = _clippingEnabled;
    // Clipping is switched off under the old type and on again under the new, so the stencil is
    // made or dropped by the matching branch. Going from STENCIL to SCISSOR while clipping
    // releases the stencil; going back makes a new one at the current size.
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(wasOn);
}

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // Pending size and layout work is finished before any command is queued, so the children are
    // drawn at their new places in this same frame.
    adaptRenderers();
    doLayout();
    if (!_clippingEnabled) {
        Widget::visit(renderer, parentTransform, parentFlags);
    } else if (_clippingType == ClippingType::STENCIL) {
        stencilClippingVisit(renderer, parentTransform, parentFlags);
    } else if (_clippingType == ClippingType::SCISSOR) {
        scissorClippingVisit(renderer, parentTransform, parentFlags);
    }
}

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || _clippingStencil == nullptr) return;
    // Brings _modelViewTransform up to date, so it has to run before that matrix is loaded and
    // handed to the stencil and the children.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);

    // A group has its own render queue, which keeps the mask, the content and the restoring step
    // together and away from commands outside the layout.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beforeVisitCmdStencil.init(_globalZOrder);
    // Stencil state has to change when the renderer works through the queue, not while the tree is
    // visited, so each change is queued as a command. The order is mask on, stencil shape, test
    // on, content, restore. These commands are members that refer to this layout, so it must live
    // until the queue has run.
    _beforeVisitCmdStencil.func = [this]() { _stencilStateManager->beginStencilMask(); };
    renderer->addCommand(&_beforeVisitCmdStencil);
    _clippingStencil->visit(renderer, _modelViewTransform, flags);
    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this]() { _stencilStateManager->beginStencilTest(); };
    renderer->addCommand(&_afterDrawStencilCmd);

    // The loops below stop at the first order of zero or more, which is right only for sorted
    // lists.
    sortAllChildren();
    sortAllProtectedChildren();
    // Each index carries on where its first loop stopped, so each node is visited once. With
    // children at -1 and 2 and backgrounds at -2 and -1, the order is child -1, colour, image,
    // draw(), child 2; a child of negative order therefore lies under the background.
    ssize_t i = 0;
    for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    ssize_t j = 0;
    for (; j < _protectedChildren.size() && _protectedChildren.at(j)->getLocalZOrder() < 0; ++j) {
        _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; j < _protectedChildren.size(); ++j) _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    _afterVisitCmdStencil.init(_globalZOrder);
    // Queued before popGroup(), so the stencil state is put back inside the same group, after the
    // last child.
    _afterVisitCmdStencil.func = [this]() { _stencilStateManager->restoreStencilState(); };
    renderer->addCommand(&_afterVisitCmdStencil);
    renderer->popGroup();
    _director->popMatrix(MatrixStackType::MODELVIEW);
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A change higher up can move the layout on screen, which makes the cached world rectangle
    // stale.
    if ((parentFlags & FLAGS_DIRTY_MASK) != 0) _clippingRectDirty = true;
    _beforeVisitCmdScissor.init(_globalZOrder);
    // The scissor is set when the queue runs, just ahead of the children's commands, and undone by
    // the matching command after them.
    _beforeVisitCmdScissor.func = [this]() { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor);
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this]() { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor() {
    GLView* view = _director->getOpenGLView();
    if (view == nullptr) return;
    // Remembers whether an outer scissor was active, so that onAfterVisitScissor() can bring it
    // back instead of switching it off.
    _scissorOldState = view->isScissorEnabled();
    if (!_scissorOldState) glEnable(GL_SCISSOR_TEST);
    const Rect& clip = getClippingRect();
    _clippingOldRect = view->getScissorRect();
    // The call is skipped when the same rectangle is already in force.
    if (!clip.equals(_clippingOldRect) || !_scissorOldState) {
        view->setScissorInPoints(clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
    }
}

void Layout::onAfterVisitScissor() {
    GLView* view = _director->getOpenGLView();
    if (view == nullptr) return;
    // Inside an outer scissor only its rectangle needs restoring, and only if this layout had
    // changed it. Otherwise the test was switched on here and is switched off again.
    if (_scissorOldState) {
        if (!_clippingOldRect.equals(_clippingRect)) {
            view->setScissorInPoints(_clippingOldRect.origin.x, _clippingOldRect.origin.y,
                                     _clippingOldRect.size.width, _clippingOldRect.size.height);
        }
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

// The nearest clipping layout above, through plain nodes too: a scissor nested under a
// plain node must still stay inside the outer rectangle.
Layout* Layout::clippingParent() const {
    for (Node* node = _parent; node != nullptr; node = node->getParent()) {
        auto* layout = dynamic_cast<Layout*>(node);
        if (layout != nullptr && layout->isClippingEnabled()) return layout;
    }
    return nullptr;
}

const Rect& Layout::getClippingRect() {
    if (!_clippingRectDirty) return _clippingRect;
    // The drawn area itself, whatever the anchor: the corners of the node-space rectangle.
    const Vec2 lower = convertToWorldSpace(Vec2::ZERO);
    const Vec2 upper = convertToWorldSpace(Vec2(_contentSize.width, _contentSize.height));
    // A negative scale swaps the corners, so each side is picked by comparison: with lower.x at
    // 300 and upper.x at 100, x is 100 and right is 300.
    float x = std::min(lower.x, upper.x);
    float y = std::min(lower.y, upper.y);
    float right = std::max(lower.x, upper.x);
    float top = std::max(lower.y, upper.y);
    if (Layout* parent = clippingParent()) {
        // The parent's rectangle has already been cut by its own clipping parents, so intersecting
        // with it covers the whole chain.
        const Rect outer = parent->getClippingRect();
        x = std::max(x, outer.getMinX());
        y = std::max(y, outer.getMinY());
        right = std::min(right, outer.getMaxX());
        top = std::min(top, outer.getMaxY());
    }
    // Rectangles that do not meet give an empty one, not a negative size: x at 120 and right at
    // 100 make a width of 0. A layout from 50 to 250 inside an outer one from 0 to 200 gets x 50
    // and width 150.
    _clippingRect = Rect(x, y, std::max(0.0f, right - x), std::max(0.0f, top - y));
    _clippingRectDirty = false;
    return _clippingRect;
}

// ---- Cloning ----

Widget* Layout::createCloneInstance() { return Layout::create(); }

void Layout::copyClassSpecificProperties(Widget* model) {
    auto* layout = dynamic_cast<Layout*>(model);
    if (layout == nullptr) return;
    // Slicing is set first, so the image loaded next is placed for the right mode at once.
    setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
    setBackGroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
    setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
    // The type is copied before the colours, so the layer it creates exists when the following
    // setters pass their values on.
    setBackGroundColorType(layout->_colorType);
    setBackGroundColor(layout->_cColor);
    setBackGroundColor(layout->_gStartColor, layout->_gEndColor);
    setBackGroundColorOpacity(layout->_cOpacity);
    setBackGroundColorVector(layout->_alongVector);
    setLayoutType(layout->_layoutType);
    setClippingEnabled(layout->_clippingEnabled);
    // Clipping may have just been switched on under the clone's own type; this call then rebuilds
    // it for the model's type.
    setClippingType(layout->_clippingType);
    _loopFocus = layout->_loopFocus;
    _passFocusToChild = layout->_passFocusToChild;
    _isInterceptTouch = layout->_isInterceptTouch;
}

} // namespace ui
} // namespace tessera
