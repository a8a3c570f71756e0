#pragma once
// Rolls the grid node's image round a cone whose apex sinks below the grid's left edge,
// like a page turned from its bottom-right corner, drawn with the depth test on.

#include "tessera/actions/TSActionGrid.h"

namespace tessera {

class PageTurn3D : public Grid3DAction {
public:
    static PageTurn3D* create(float duration, const Size& gridSize);

    // A Grid3D that switches the depth test on while it draws.
    GridBase* getGrid() override;
    PageTurn3D* clone() const override;
    void update(float time) override;

protected:
    PageTurn3D() {}
};

} // namespace tessera
