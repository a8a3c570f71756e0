// Sprites from model files: node building, bounds, culling, lights, the cache,
// asynchronous creation, attach nodes and what they draw.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "support/LogCapture.h"
#include "3d/Sprite3DTestSupport.h"
#include "tessera/3d/TSAttachNode.h"
#include "tessera/3d/TSSprite3D.h"
#include "tessera/3d/TSSprite3DCache.h"
#include "tessera/3d/TSSprite3DMaterial.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSMaterial.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSLight.h"

namespace tessera {
namespace {

using testing::near;
using testing::Px;

class Sprite3DTest : public testing::Sprite3DFrame {
protected:
    // The model centred on screen, `scale` pixels to a model unit.
    Sprite3D* placed(const std::string& path, float scale) {
        Sprite3D* sprite = Sprite3D::create(path);
        if (sprite == nullptr) return nullptr;
        sprite->setPosition3D(Vec3(kWidth / 2.0f, kHeight / 2.0f, 0));
        sprite->setScale(scale);
        return sprite;
    }

    // Runs the scheduler until `done` or 20 seconds pass (the thread sanitizer's run on a
    // busy machine is slow); the I/O worker posts there.
    void pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Director::getInstance()->getScheduler()->update(0);
            std::this_thread::yield();
        }
    }

    const std::thread::id _mainThread = std::this_thread::get_id();
};

// The records of a model file, for tests that change them before building a sprite.
struct ModelRecords {
    explicit ModelRecords(const std::string& path) { loaded = Sprite3D::loadFromFile(path, &nodes, &meshes, &materials); }
    Sprite3D* build() {
        Sprite3D* sprite = Sprite3D::create();
        sprite->initFrom(nodes, meshes, materials);
        return sprite;
    }
    NodeDatas nodes;
    RawMeshDatas meshes;
    RawMaterialDatas materials;
    bool loaded = false;
};

// Holds the I/O worker in a task of its own from construction until release(), so that what
// is queued meanwhile waits behind it. release() returns once the task is done with the lock
// and the condition, which go with this object.
class HeldIoWorker {
public:
    HeldIoWorker() {
        AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::TASK_IO, [](void*) {}, nullptr, [this] {
            std::unique_lock<std::mutex> lock(_mutex);
            _started = true;
            _cv.notify_all();
            _cv.wait(lock, [this] { return _released; });
            _finished = true;
            _cv.notify_all();
        });
        std::unique_lock<std::mutex> lock(_mutex);
        _cv.wait(lock, [this] { return _started; });
    }
    ~HeldIoWorker() { release(); }
    HeldIoWorker(const HeldIoWorker&) = delete;
    HeldIoWorker& operator=(const HeldIoWorker&) = delete;

    void release() {
        std::unique_lock<std::mutex> lock(_mutex);
        _released = true;
        _cv.notify_all();
        _cv.wait(lock, [this] { return _finished; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _started = false;
    bool _released = false;
    bool _finished = false;
};

TEST_F(Sprite3DTest, SingleTopNodeGivesTheSpriteItsMeshesNameAndTransform) {
    Sprite3D* sprite = Sprite3D::create("base_v0_7.c3b");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getName(), "cube");
    ASSERT_EQ(sprite->getMeshCount(), 2);
    EXPECT_EQ(sprite->getMeshByName("cube"), sprite->getMeshByIndex(0));
    EXPECT_FLOAT_EQ(sprite->getPositionZ(), 0.5f);
    // "marker" hangs under a node whose parts all became meshes: not in the tree.
    EXPECT_EQ(sprite->getChildrenCount(), 0);
    EXPECT_NE(sprite->getMesh()->getTexture(), nullptr);
    EXPECT_EQ(sprite->getMesh()->getTexture()->getPath().find("red.png") != std::string::npos, true);
    EXPECT_EQ(Sprite3D::create("absent.c3b"), nullptr);
    EXPECT_EQ(Sprite3D::create("textures/red.png"), nullptr);
}

TEST_F(Sprite3DTest, SeveralTopNodesBecomeChildSprites) {
    Sprite3D* sprite = Sprite3D::create("two_shapes.obj");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getMeshCount(), 0);
    ASSERT_EQ(sprite->getChildrenCount(), 3);  // left's two parts, right's one
    auto* left = dynamic_cast<Sprite3D*>(sprite->getChildren().at(0));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->getName(), "left");
    EXPECT_EQ(left->getMeshCount(), 1);
    EXPECT_NE(left->getMaterial(0), nullptr);
    EXPECT_EQ(sprite->getChildren().at(2)->getName(), "right");
}

TEST_F(Sprite3DTest, SkinnedModelHasSkeletonSkinAndAttachPoints) {
    for (const char* path : {"skinned.c3b", "skinned.c3t"}) {
        Sprite3D* sprite = Sprite3D::create(path);
        ASSERT_NE(sprite, nullptr) << path;
        ASSERT_NE(sprite->getSkeleton(), nullptr);
        EXPECT_EQ(sprite->getSkeleton()->getBoneCount(), 2);
        ASSERT_EQ(sprite->getMeshCount(), 1);
        ASSERT_NE(sprite->getMesh()->getSkin(), nullptr);
        EXPECT_EQ(sprite->getMesh()->getSkin()->getMatrixPaletteSize(), 6);
        auto* material = dynamic_cast<Sprite3DMaterial*>(sprite->getMesh()->getMaterial());
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->getMaterialType(), Sprite3DMaterial::MaterialType::UNLIT_NOTEX);

        AttachNode* arm = sprite->getAttachNode("arm");
        ASSERT_NE(arm, nullptr);
        EXPECT_EQ(sprite->getAttachNode("arm"), arm);
        EXPECT_EQ(arm->getParent(), sprite);
        EXPECT_EQ(sprite->getAttachNode("nobody"), nullptr);
        sprite->removeAttachNode("arm");
        EXPECT_EQ(arm->getParent(), nullptr);
        EXPECT_NE(sprite->getAttachNode("arm"), arm);
    }
}

TEST_F(Sprite3DTest, AttachedNodeFollowsItsBone) {
    Sprite3D* sprite = Sprite3D::create("skinned.c3b");
    ASSERT_NE(sprite, nullptr);
    Node* weapon = Node::create();
    sprite->getAttachNode("arm")->addChild(weapon);
    Bone3D* arm = sprite->getSkeleton()->getBoneByName("arm");
    sprite->getSkeleton()->updateBoneMatrix();
    EXPECT_FLOAT_EQ(weapon->getNodeToWorldTransform().m[13], 1.0f);  // the arm's rest pose
    float moved[3] = {3, 1, 0};
    arm->setAnimationValue(moved, nullptr, nullptr, nullptr, 1);
    sprite->getSkeleton()->updateBoneMatrix();
    const Mat4 world = weapon->getNodeToWorldTransform();
    EXPECT_FLOAT_EQ(world.m[12], 3.0f);
    EXPECT_FLOAT_EQ(world.m[13], 1.0f);
}

TEST_F(Sprite3DTest, PartsTheModelCannotBackAreSkippedAndTheRestShows) {
    testing::LogCapture log;
    // A second top-level node names a mesh part the model lacks and a bone the skeleton lacks.
    ModelRecords records("skinned.c3b");
    ASSERT_TRUE(records.loaded);
    NodeDatas& nodes = records.nodes;
    auto* ghost = new NodeData();
    ghost->id = "ghost";
    auto* missingPart = new ModelData();
    missingPart->meshPartId = "nowhere";
    missingPart->materialId = "bar_mat";
    ghost->models.push_back(missingPart);
    auto* missingBone = new ModelData();
    missingBone->meshPartId = "bar";
    missingBone->materialId = "bar_mat";
    missingBone->bones = {"tail"};
    missingBone->inverseBindPoses = {Mat4::IDENTITY};
    ghost->models.push_back(missingBone);
    nodes.nodes.push_back(ghost);
    Sprite3D* sprite = records.build();
    EXPECT_EQ(sprite->getMeshCount(), 1);  // "body" only
    EXPECT_TRUE(log.contains("mesh part nowhere"));
    EXPECT_TRUE(log.contains("no bone tail"));
}

TEST_F(Sprite3DTest, PartWithMoreBonesThanTheSkinnedProgramsTakeIsSkipped) {
    testing::LogCapture log;
    ModelRecords records("skinned.c3b");
    ASSERT_TRUE(records.loaded);
    NodeDatas& nodes = records.nodes;
    ModelData* part = nodes.nodes[0]->models[0];
    part->bones.assign(61, "root");
    part->inverseBindPoses.assign(61, Mat4::IDENTITY);
    Sprite3D* sprite = records.build();
    EXPECT_EQ(sprite->getMeshCount(), 0);
    EXPECT_TRUE(log.contains("61 bones"));
}

TEST_F(Sprite3DTest, TheLastNodeGivingTheSpriteMeshesSetsItsTransform) {
    ModelRecords records("skinned.c3b");
    ASSERT_TRUE(records.loaded);
    NodeDatas& nodes = records.nodes;
    // Two skinned nodes: both become meshes of the sprite itself.
    auto* second = new NodeData();
    second->id = "second";
    Mat4::createTranslation(0, 7, 0, &second->transform);
    auto* part = new ModelData();
    part->meshPartId = "bar";
    part->materialId = "bar_mat";
    part->bones = {"root"};
    part->inverseBindPoses = {Mat4::IDENTITY};
    second->models.push_back(part);
    nodes.nodes.push_back(second);
    Sprite3D* sprite = records.build();
    EXPECT_EQ(sprite->getMeshCount(), 2);
    EXPECT_FLOAT_EQ(sprite->getPositionY(), 7.0f);
}

TEST_F(Sprite3DTest, AABBIsCachedAndFollowsTransformAndVisibility) {
    Sprite3D* empty = Sprite3D::create();
    EXPECT_TRUE(empty->getAABB().isEmpty());

    Sprite3D* sprite = Sprite3D::create("base_v0_7.c3b");
    sprite->setPosition3D(Vec3(10, 0, 0));
    const AABB& box = sprite->getAABB();
    EXPECT_FLOAT_EQ(box._min.x, 9.0f);
    EXPECT_FLOAT_EQ(box._max.x, 11.0f);
    sprite->setScale(2);
    EXPECT_FLOAT_EQ(sprite->getAABB()._max.x, 12.0f);
    const Rect bounds = sprite->getBoundingBox();
    EXPECT_FLOAT_EQ(bounds.size.width, 4.0f);
    for (Mesh* mesh : sprite->getMeshes()) mesh->setVisible(false);
    // Hidden meshes contribute nothing: the empty box, transformed.
    EXPECT_FALSE(sprite->getAABB().isEmpty());
    EXPECT_GT(sprite->getAABB()._max.x, 1000.0f);
}

TEST_F(Sprite3DTest, TexturedCubeAndTwoTextureObjDrawTheirColours) {
    Scene* scene = Scene::create();
    Sprite3D* cube = placed("base_v0_7.c3b", 8);
    ASSERT_NE(cube, nullptr);
    cube->setPositionX(16);
    scene->addChild(cube);
    Sprite3D* quads = placed("two_shapes.obj", 8);
    ASSERT_NE(quads, nullptr);
    quads->setPositionX(46);
    scene->addChild(quads);
    runOneFrame(scene);
    EXPECT_TRUE(near(px(16, 24), Px{255, 0, 0, 255}));
    EXPECT_TRUE(near(px(30, 40), Px{0, 0, 0, 255}));  // background above both
    // Left quad: lower-right triangle blue, upper-left red; right quad all blue.
    EXPECT_TRUE(near(px(42, 21), Px{0, 0, 255, 255}));
    EXPECT_TRUE(near(px(39, 28), Px{255, 0, 0, 255}));
    EXPECT_TRUE(near(px(50, 24), Px{0, 0, 255, 255}));
}

TEST_F(Sprite3DTest, SpritesOutsideTheFrustumAreNotDrawn) {
    Scene* scene = Scene::create();
    Sprite3D* inside = placed("base_v0_7.c3b", 8);
    Sprite3D* outside = placed("base_v0_7.c3b", 8);
    scene->addChild(inside);
    scene->addChild(outside);
    runOneFrame(scene);
    Renderer* renderer = Director::getInstance()->getRenderer();
    const ssize_t both = renderer->getDrawnBatches();
    EXPECT_GE(both, 2);
    outside->setPositionX(5000);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(renderer->getDrawnBatches(), both - 2);  // its two meshes are culled
    EXPECT_TRUE(near(px(32, 24), Px{255, 0, 0, 255}));
    // With a child a sprite is never culled.
    outside->addChild(Node::create());
    Director::getInstance()->mainLoop();
    EXPECT_EQ(renderer->getDrawnBatches(), both);
}

TEST_F(Sprite3DTest, LightsSwitchTheBuiltInMaterials) {
    Scene* scene = Scene::create();
    Sprite3D* cube = placed("base_v0_7.c3b", 8);
    scene->addChild(cube);
    runOneFrame(scene);
    using Type = Sprite3DMaterial::MaterialType;
    auto typeOf = [cube] { return dynamic_cast<Sprite3DMaterial*>(cube->getMesh()->getMaterial())->getMaterialType(); };
    EXPECT_EQ(typeOf(), Type::UNLIT);

    // A blue ambient light over a red texture: lit, the cube goes black.
    AmbientLight* light = AmbientLight::create(Color3B(0, 0, 255));
    scene->addChild(light);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(typeOf(), Type::DIFFUSE);
    EXPECT_TRUE(near(px(32, 24), Px{0, 0, 0, 255}));
    light->setColor(Color3B(255, 0, 0));
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(near(px(32, 24), Px{255, 0, 0, 255}, 4));

    // A light the mask does not take leaves the sprite unlit.
    cube->setLightMask(0);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(typeOf(), Type::UNLIT);
    cube->setLightMask(0xFFFFFFFF);
    light->removeFromParent();
    Director::getInstance()->mainLoop();
    EXPECT_EQ(typeOf(), Type::UNLIT);

    // After setMaterial the materials stay whatever the lights do.
    cube->setMaterial(Sprite3DMaterial::createBuiltInMaterial(Type::UNLIT, false));
    EXPECT_NE(cube->getMaterial(0), cube->getMaterial(1));
    scene->addChild(AmbientLight::create(Color3B(0, 0, 255)));
    Director::getInstance()->mainLoop();
    EXPECT_EQ(typeOf(), Type::UNLIT);
}

TEST_F(Sprite3DTest, SecondSpriteOfAPathComesFromTheCache) {
    testing::TempDir dir("sprite3dcache");
    const std::string path = dir.path() + "/cube.c3b";
    testing::writeAll(path, testing::readAll(testing::modelFixture("base_v0_7.c3b")));
    Sprite3D* first = Sprite3D::create(path);
    ASSERT_NE(first, nullptr);
    std::remove(path.c_str());
    Sprite3D* second = Sprite3D::create(path);  // the file is gone: only the cache can build it
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->getMeshCount(), 2);
    EXPECT_EQ(second->getMesh()->getMeshIndexData(), first->getMesh()->getMeshIndexData());
    EXPECT_NE(second->getMesh()->getGLProgramState(), first->getMesh()->getGLProgramState());
    EXPECT_EQ(second->getMesh()->getGLProgramState()->getGLProgram(),
              first->getMesh()->getGLProgramState()->getGLProgram());

    Sprite3DCache* cache = Sprite3DCache::getInstance();
    ASSERT_NE(cache->getSpriteData(path), nullptr);
    auto* extra = new Sprite3DCache::Sprite3DData();
    EXPECT_FALSE(cache->addSprite3DData(path, extra));
    delete extra;
    cache->removeSprite3DData("never-cached");
    cache->removeSprite3DData(path);
    EXPECT_EQ(Sprite3D::create(path), nullptr);
}

TEST_F(Sprite3DTest, CreateAsyncReadsOnTheWorkerAndBuildsOnTheMainThread) {
    std::vector<Sprite3D*> results;
    std::vector<int> tags;
    auto collect = [&](Sprite3D* sprite, void* tag) {
        EXPECT_EQ(std::this_thread::get_id(), _mainThread);
        if (sprite != nullptr) sprite->retain();
        results.push_back(sprite);
        tags.push_back(*static_cast<int*>(tag));
    };
    int first = 1;
    int second = 2;
    int missing = 3;
    Sprite3D::createAsync("skinned.c3t", collect, &first);
    Sprite3D::createAsync("skinned.c3t", "textures/blue.png", collect, &second);
    Sprite3D::createAsync("absent.c3b", collect, &missing);
    EXPECT_TRUE(results.empty());  // nothing before the main thread runs the queue
    pumpUntil([&] { return results.size() == 3; });
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(results[0]->getMeshCount(), 1);
    EXPECT_EQ(results[1]->getMeshCount(), 1);
    EXPECT_NE(results[1]->getMesh()->getTexture()->getPath().find("blue.png"), std::string::npos);
    EXPECT_EQ(results[2]->getMeshCount(), 0);
    EXPECT_NE(Sprite3DCache::getInstance()->getSpriteData("skinned.c3t"), nullptr);

    // Cached now: the callback comes before createAsync returns.
    bool called = false;
    Sprite3D::createAsync("skinned.c3t", [&](Sprite3D* sprite, void*) {
        called = sprite != nullptr && sprite->getMeshCount() == 1;
    }, nullptr);
    EXPECT_TRUE(called);
    for (Sprite3D* sprite : results) sprite->release();
}

// The name is resolved when the script asks, on the main thread: the worker reads the file
// and nothing else of the file utilities (their path cache, and after a reset the utilities
// themselves, are made on first use and belong to the main thread). Search paths taken away
// while the worker is busy leave the request as it was asked.
TEST_F(Sprite3DTest, CreateAsyncResolvesTheNameWhenCalled) {
    HeldIoWorker worker;
    int calls = 0;
    int meshes = -1;
    Sprite3D::createAsync("skinned.c3t", [&](Sprite3D* sprite, void*) {
        ++calls;
        meshes = sprite != nullptr ? static_cast<int>(sprite->getMeshCount()) : -1;
    }, nullptr);
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> paths = files->getSearchPaths();
    files->setSearchPaths({});
    files->purgeCachedEntries();
    worker.release();
    pumpUntil([&] { return calls > 0; });
    files->setSearchPaths(paths);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(meshes, 1);
}

// A director that ends with a model still loading never steps again: the sprite being
// built, and with it the caller's callback and what it holds, go with the director unanswered.
TEST_F(Sprite3DTest, ALoadPendingWhenTheDirectorEndsGoesWithIt) {
    auto token = std::make_shared<int>(0);
    int calls = 0;
    Sprite3D::createAsync("skinned.c3b", [token, &calls](Sprite3D*, void*) { ++calls; }, nullptr);
    ASSERT_EQ(token.use_count(), 2);
    Director* director = Director::getInstance();
    director->end();
    director->mainLoop();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(token.use_count(), 1);
    // The next director gets a view as the fixture's did, for the fixture's end.
    _view = GLViewImpl::createWithRect("sprite3d end test", Rect(0, 0, kWidth, kHeight));
    ASSERT_NE(_view, nullptr);
    _view->retain();
    Director::getInstance()->setOpenGLView(_view);
}

TEST_F(Sprite3DTest, RequestDroppedByTheQueueStillCallsBackWithAnEmptySprite) {
    // Hold the I/O worker, queue the request behind it, then drop the queue's waiting work.
    HeldIoWorker worker;
    testing::LogCapture log;
    int calls = 0;
    size_t meshes = 99;
    Sprite3D::createAsync("skinned.c3b", [&](Sprite3D* sprite, void*) {
        ++calls;
        meshes = static_cast<size_t>(sprite->getMeshCount());
    }, nullptr);
    AsyncTaskPool::getInstance()->stopTasks(AsyncTaskPool::TaskType::TASK_IO);
    worker.release();
    EXPECT_EQ(calls, 0);  // not from inside stopTasks: on the next frame
    pumpUntil([&] { return calls > 0; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(meshes, 0u);
    EXPECT_TRUE(log.contains("dropped by the I/O queue"));
}

// A reset inside a frame gives the game a new task pool at once. A load asked for after it,
// which the worker has not started by the frame's end, calls back with its model, and the
// model stays in the game's cache; one asked for before it goes with the old pool at the
// frame's end, answered as dropped. The test holds the workers so that neither load starts
// before the frame has ended.
TEST_F(Sprite3DTest, ALoadAskedForAfterAResetInsideAFrameCallsBackWithItsModel) {
    struct Answer {
        int calls = 0;
        int meshes = -1;
    };
    auto answer = [](Answer* into) {
        return [into](Sprite3D* sprite, void*) {
            ++into->calls;
            into->meshes = sprite != nullptr ? static_cast<int>(sprite->getMeshCount()) : -1;
        };
    };
    Answer before;
    Answer after;
    testing::LogCapture log;
    Director* director = Director::getInstance();
    runOneFrame(Scene::create());
    bool ran = false;
    director->getScheduler()->performFunctionInMainThread([&] {
        ran = true;
        AsyncTaskPool::getInstance();  // held only once it is made
        AsyncTaskPool::holdWorkers();
        Sprite3D::createAsync("skinned.c3b", answer(&before), nullptr);
        director->reset();
        AsyncTaskPool::getInstance();  // the pool the game asks from now on
        AsyncTaskPool::holdWorkers();
        Sprite3D::createAsync("skinned.c3t", answer(&after), nullptr);
    });
    director->mainLoop();  // the function runs in the frame's update; the reset ends with it
    ASSERT_TRUE(ran);
    EXPECT_EQ(after.calls, 0);
    AsyncTaskPool::resumeWorkers();
    pumpUntil([&] { return before.calls > 0 && after.calls > 0; });
    EXPECT_EQ(after.calls, 1);
    EXPECT_EQ(after.meshes, 1);
    EXPECT_NE(Sprite3DCache::getInstance()->getSpriteData("skinned.c3t"), nullptr);
    EXPECT_EQ(before.calls, 1);
    EXPECT_EQ(before.meshes, 0);
    EXPECT_TRUE(log.contains("the loading of skinned.c3b was dropped by the I/O queue"));
    EXPECT_FALSE(log.contains("the loading of skinned.c3t was dropped"));
}

} // namespace
} // namespace tessera
