/*
 * Builds the sample scene from the bundle's images. createPlayerScene first loads the background,
 * sheet and batch and makes the triangle, then fills the batch through sheetSprite, which looks
 * frames up by name in the shared frame cache, and attaches the parts to the scene. A Turner node
 * added last rotates one of the sprites on each update.
 */
#include "PlayerScene.h"

#include "tessera/director/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSPolygonInfo.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteBatchNode.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

using namespace tessera;

namespace player {

namespace {

const char* kSheet = "images/sheet.plist";
const char* kSheetImage = "images/sheet.png";

// Turns its target 2 degrees a frame, counter-clockwise: frame-driven, so runs repeat
// exactly.
class Turner : public Node {
public:
    // The target must not be null and must outlive the turner, since update dereferences it
    // unchecked.
    static Turner* create(Node* target) {
        auto* turner = new Turner();
        turner->init();
        turner->_target = target;
        turner->scheduleUpdate();
        // Gives up the creating reference, so the turner lives on only if the caller adds it to a
        // parent.
        turner->autorelease();
        return turner;
    }

    void update(float) override {
        // The angle comes from the frame count, not from the elapsed time. The modulus closes a
        // full turn: frame 45 gives -90 degrees, frame 179 gives -358, and frame 180 starts again
        // at 0.
        _target->setRotation(-2.0f * static_cast<float>(Director::getInstance()->getTotalFrames() % 180));
    }

private:
    Node* _target = nullptr;  // a sibling in the same scene; not retained
};

Sprite* sheetSprite(SpriteBatchNode* batch, const char* frame, float x, float y) {
    Sprite* sprite = Sprite::createWithSpriteFrameName(frame);
    if (sprite == nullptr) {
        log("player: %s has no frame %s", kSheet, frame);
        return nullptr;
    }
    sprite->setPosition(x, y);
    sprite->setScale(1.5f);
    batch->addChild(sprite);
    return sprite;
}

// A green triangle 80 points wide and 70 high: a polygon mesh over the white texture.
Sprite* makeTriangle() {
    Sprite* triangle = Sprite::create();
    if (triangle == nullptr) return nullptr;
    V3F_C4B_T2F verts[3] = {};
    verts[0].vertices = Vec3(0, 0, 0);
    verts[1].vertices = Vec3(80, 0, 0);
    verts[2].vertices = Vec3(40, 70, 0);
    // All corners sample the same texel point, so the fill is uniform and setColor alone decides
    // the shade.
    for (V3F_C4B_T2F& v : verts) v.texCoords = Tex2F(0.5f, 0.5f);
    unsigned short indices[3] = {0, 1, 2};
    PolygonInfo mesh;
    mesh.setTriangles({verts, indices, 3, 3});
    triangle->setPolygonInfo(mesh);  // the sprite keeps its own copy
    triangle->setContentSize(Size(80, 70));
    triangle->setColor(Color3B(0x30, 0xBF, 0x4F));
    triangle->setPosition(240, 65);
    return triangle;
}

} // namespace

Scene* createPlayerScene() {
    Scene* scene = Scene::create();
    Sprite* background = Sprite::create("images/background.png");
    // Has to come before the sheetSprite calls, which find their frames in this cache. The result
    // is not tested here: a frame that did not load is reported by sheetSprite.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet);
    SpriteBatchNode* batch = SpriteBatchNode::create(kSheetImage, 8);
    Sprite* triangle = makeTriangle();
    // Tested together before anything is attached, so the code below can use these four without
    // further checks.
    if (scene == nullptr || background == nullptr || batch == nullptr || triangle == nullptr) {
        log("player: cannot build the sample scene");
        return nullptr;
    }
    background->setPosition(kDesignWidth / 2, kDesignHeight / 2);
    // The negative order draws the background behind the batch and the triangle.
    scene->addChild(background, -1);

    Sprite* disc = sheetSprite(batch, "disc.png", 120, 170);
    Sprite* tile = sheetSprite(batch, "tile.png", 240, 170);
    Sprite* diamond = sheetSprite(batch, "diamond.png", 360, 170);
    // Stored turned in the sheet: must come out upright, magenta left of white.
    Sprite* bar = sheetSprite(batch, "bar.png", 240, 270);
    if (disc == nullptr || tile == nullptr || diamond == nullptr || bar == nullptr) return nullptr;
    scene->addChild(batch);
    scene->addChild(triangle);
    // The scene holds the turner and, through the batch, the tile, so the turner's plain pointer
    // stays valid as long as the tile is not removed first.
    scene->addChild(Turner::create(tile));
    return scene;
}

} // namespace player
