/*
 * Defines the margin and the parameter classes that tell a layout manager where a child should go.
 * A shared base holds the margin and a kind tag; the linear class adds a gravity and the relative
 * class an alignment with two names. Managers reach the parameter through the small protocol at
 * the end and cast it to the kind they understand.
 */
#pragma once
// Per-layout-kind placement records that a widget carries and a layout manager reads.

#include <string>

#include "tessera/core/TSRef.h"

namespace tessera {
namespace ui {

struct Margin {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    // Compares the floats exactly, so values that differ by rounding count as different.
    bool equals(const Margin& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    static const Margin ZERO;
};

class LayoutParameter : public Ref {
public:
    enum Type { NONE = 0, LINEAR = 1, RELATIVE = 2 };

    static LayoutParameter* create();
    ~LayoutParameter() override = default;

    void setMargin(const Margin& margin) { _margin = margin; }
    const Margin& getMargin() const { return _margin; }
    int getLayoutType() const { return _layoutParameterType; }

    // A new autoreleased parameter of the same class with this one's settings.
    LayoutParameter* clone();
    // A subclass with settings of its own should override both this and copyProperties, or its
    // clones would lose their class or those settings.
    virtual LayoutParameter* createCloneInstance();
    virtual void copyProperties(LayoutParameter* model);

protected:
    LayoutParameter() = default;

    Margin _margin;
    int _layoutParameterType = NONE;
};

class LinearLayoutParameter : public LayoutParameter {
public:
    // This NONE hides the one in LayoutParameter::Type inside the class. A list manager treats
    // values for the other axis like NONE, so TOP in a vertical list means left aligned.
    enum Gravity { NONE = 0, LEFT, TOP, RIGHT, BOTTOM, CENTER_VERTICAL, CENTER_HORIZONTAL };

    static LinearLayoutParameter* create();

    void setGravity(int gravity) { _linearGravity = gravity; }
    int getGravity() const { return _linearGravity; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    LinearLayoutParameter() { _layoutParameterType = LINEAR; }

    int _linearGravity = NONE;
};

class RelativeLayoutParameter : public LayoutParameter {
public:
    static RelativeLayoutParameter* create();

    void setAlign(int align) { _relativeAlign = align; }
    int getAlign() const { return _relativeAlign; }
    void setRelativeToWidgetName(const std::string& name) { _relativeWidgetName = name; }
    const std::string& getRelativeToWidgetName() const { return _relativeWidgetName; }
    void setRelativeName(const std::string& name) { _relativeLayoutName = name; }
    const std::string& getRelativeName() const { return _relativeLayoutName; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

    // Set by the relative manager during one layout pass.
    bool _put = false;

protected:
    RelativeLayoutParameter() { _layoutParameterType = RELATIVE; }

    // 0 to 9 align to the layout itself, 10 to 21 to the widget named in _relativeWidgetName.
    int _relativeAlign = 0;
    std::string _relativeWidgetName;
    // The name under which other widgets can refer to this one; it is compared with their
    // _relativeWidgetName.
    std::string _relativeLayoutName;
};

// Anything a layout manager can place: widgets, and nodes that carry parameters.
class LayoutParameterProtocol {
public:
    virtual ~LayoutParameterProtocol() = default;
    virtual LayoutParameter* getLayoutParameter() const = 0;
};

} // namespace ui
} // namespace tessera
