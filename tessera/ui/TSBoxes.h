#pragma once
// Layouts born with a fixed arrangement: horizontal, vertical and relative boxes.

#include "tessera/ui/TSLayout.h"

namespace tessera {
namespace ui {

class HBox : public Layout {
public:
    static HBox* create();
    static HBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    HBox() = default;
    // A clone is a box of the same kind.
    Widget* createCloneInstance() override { return create(); }
};

class VBox : public Layout {
public:
    static VBox* create();
    static VBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    VBox() = default;
    // A clone is a box of the same kind.
    Widget* createCloneInstance() override { return create(); }
};

class RelativeBox : public Layout {
public:
    static RelativeBox* create();
    static RelativeBox* create(const Size& size);
    bool init() override;
    virtual bool initWithSize(const Size& size);

protected:
    RelativeBox() = default;
    // A clone is a box of the same kind.
    Widget* createCloneInstance() override { return create(); }
};

} // namespace ui
} // namespace tessera
