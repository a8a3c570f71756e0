#pragma once
// A sprite that turns its face to the camera drawing it, keeping its position, its scale
// along each axis and its anchor point. It draws as a transparent 3D command, so the
// renderer orders it among other transparent 3D objects by depth.

#include <string>

#include "tessera/scene2d/TSSprite.h"

namespace tessera {

enum class BillBoardMode {
    TOWARD_VIEW_POINT = 0,       // faces the camera's position
    AGAINST_VIEW_DIRECTION = 1,  // faces against the camera's viewing direction: all parallel
};

class BillBoard : public Sprite {
public:
    using Mode = BillBoardMode;

    static BillBoard* create(Mode mode = Mode::TOWARD_VIEW_POINT);
    static BillBoard* create(const std::string& filename, Mode mode = Mode::TOWARD_VIEW_POINT);
    static BillBoard* create(const std::string& filename, const Rect& rect, Mode mode = Mode::TOWARD_VIEW_POINT);
    static BillBoard* createWithTexture(Texture2D* texture, Mode mode = Mode::TOWARD_VIEW_POINT);

    void setMode(Mode mode);
    Mode getMode() const { return _mode; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Turns the model-view transform towards the visiting camera; without one the plain
    // transform stays. Always true.
    bool calculateBillboardTransform();
    const Mat4& getBillboardTransform() const { return _billboardTransform; }

protected:
    BillBoard();
    ~BillBoard() override;

    Mat4 _camWorldMat;
    Mat4 _billboardTransform;
    Mode _mode;
    bool _modeDirty;
};

} // namespace tessera
