// Armatures and timelines. CPU time of one frame (scheduler update, visit and command
// queueing; the GL work of rendering is left out) for 100 armatures of 30 bones, each bone
// looping through 8 key frames with an image, against the same 3,000 images as sprites each
// driven by a MoveTo and a RotateTo. Then 1,000 timelines of 20 key frames stepped frame by
// frame: the forward walk of playing against a halving-search gotoFrame on every step.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/studio/timeline/TSTimeline.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace {

using namespace tessera;

// Times 3,000 moving images as armatures and as plain sprites, and separately times key-frame
// lookup on timelines. Both scene benchmarks open a view, create the shared white texture, fill a
// scene and hand it to one common frame loop, so they differ only in what the scene holds. The
// armature side must register its sprite frame and its data before it creates an armature by name.
// The timeline benchmarks need neither view nor scene and call the timelines directly.
constexpr float kBenchArmatureWidth = 480;
constexpr float kBenchArmatureHeight = 320;
constexpr float kBenchArmatureFrame = 1.0f / 60;
constexpr int kBenchArmatures = 100;
// Together with kBenchArmatures this gives 100 x 30 = 3,000 images. BM_SpritesWithActions takes
// its sprite count from the same product, so a change here moves both sides of the comparison.
constexpr int kBenchBones = 30;
constexpr int kBenchKeyFrames = 8;

// Holds the view for the length of one benchmark run and shuts the Director down when it goes out
// of scope. A failed creation is reported through SkipWithError and leaves view null, so callers
// must test view before they touch textures or scenes.
struct BenchArmatureView {
    explicit BenchArmatureView(benchmark::State& st)
    {
        view = GLViewImpl::createWithRect("bench armature", Rect(0, 0, kBenchArmatureWidth, kBenchArmatureHeight));
        if (view == nullptr) {
            st.SkipWithError("no headless GL context");
            return;
        }
        view->retain();
        // The design size equals the rectangle the view was created with, so EXACT_FIT has nothing
        // to stretch.
        view->setDesignResolutionSize(kBenchArmatureWidth, kBenchArmatureHeight, ResolutionPolicy::EXACT_FIT);
        Director::getInstance()->setOpenGLView(view);
    }
    ~BenchArmatureView()
    {
        // With no view nothing was handed to the Director, so there is nothing to shut down.
        if (view == nullptr) return;
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
    }
    GLViewImpl* view = nullptr;
};

// Builds an 8 x 8 opaque white texture and publishes it twice: under a texture cache key, and as
// the sprite frame that the bones refer to by name. The sprite benchmark uses the returned pointer
// instead.
Texture2D* benchArmatureTexture()
{
    // 8 x 8 pixels of 4 bytes are 256 bytes, all 255. With full alpha, premultiplied and straight
    // colour are the same.
    std::vector<unsigned char> pixels(8 * 8 * 4, 255);
    Image* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8, true);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, "bench_armature_white");
    // Drops the reference that came with new; the image is not used after this.
    image->release();
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8)),
                                                    "bench_bone.png");
    return texture;
}

// "bench": 30 top-level bones with an image each; "loop" moves and turns every bone through
// 8 key frames, 8 frames apart.
void benchArmatureRegister()
{
    auto* armature = studio::ArmatureData::create();
    armature->name = "bench";
    armature->dataVersion = 0.3f;
    auto* animation = studio::AnimationData::create();
    animation->name = "bench";
    auto* movement = studio::MovementData::create();
    movement->name = "loop";
    // The last key frame sits at 7 x 8 = 56, and counting from frame 0 that makes 57 frames.
    movement->duration = (kBenchKeyFrames - 1) * 8 + 1;
    for (int b = 0; b < kBenchBones; ++b) {
        auto* bone = studio::BoneData::create();
        bone->name = "bone" + std::to_string(b);
        // Lays the bones out in 6 columns and 5 rows, 10 units apart: bone 29 lands at x 50, y 40.
        bone->x = static_cast<float>(b % 6) * 10;
        bone->y = static_cast<float>(b / 6) * 10;
        auto* display = studio::SpriteDisplayData::create();
        // Must match the frame name registered by benchArmatureTexture.
        display->displayName = "bench_bone.png";
        bone->addDisplayData(display);
        armature->addBoneData(bone);
        auto* frames = studio::MovementBoneData::create();
        // The same name as the bone's ties this track of key frames to it.
        frames->name = bone->name;
        for (int k = 0; k < kBenchKeyFrames; ++k) {
            auto* frame = studio::FrameData::create();
            frame->frameID = k * 8;
            // Alternates between 0 and 6, so the position changes between every two neighbouring
            // key frames.
            frame->x = static_cast<float>(k % 2) * 6;
            frame->skewX = static_cast<float>(k) * 0.2f;
            // Equal and opposite skews amount to a plain rotation; over the key frames it runs
            // from 0 to 1.4.
            frame->skewY = -frame->skewX;
            frames->addFrameData(frame);
        }
        movement->addMovementBoneData(frames);
    }
    animation->addMovement(movement);
    studio::ArmatureDataManager::getInstance()->addArmatureData("bench", armature);
    studio::ArmatureDataManager::getInstance()->addAnimationData("bench", animation);
}

// Times `frames` of update, visit and queueing; the queued commands are then drawn untimed.
void benchArmatureFrames(benchmark::State& st, Scene* scene)
{
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    Scheduler* scheduler = director->getScheduler();
    director->runWithScene(scene);
    // Runs one whole frame before the measured loop, which keeps the one-time work of a first
    // frame out of the sum.
    director->mainLoop();
    double seconds = 0;
    double drawCalls = 0;
    for (auto _ : st) {
        // Cleared on each pass so that the batch count read below belongs to this frame alone. The
        // counter finally reported is that of the last frame.
        renderer->clearDrawStats();
        const auto start = std::chrono::steady_clock::now();
        // A fixed step rather than real elapsed time, so the animation advances equally however
        // fast the machine is.
        scheduler->update(kBenchArmatureFrame);
        // The scene is visited directly here, so the visiting camera is set by hand and cleared
        // again afterwards.
        Camera::setVisitingCamera(scene->getDefaultCamera());
        scene->visit(renderer, Mat4::IDENTITY, 0);
        Camera::setVisitingCamera(nullptr);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Outside the hand-kept clock, but inside the benchmark's own iteration time. For the cost
        // of update and visit alone, read cpu_us_per_frame and not the time column.
        renderer->render();
        drawCalls = static_cast<double>(renderer->getDrawnBatches());
    }
    glFinish();
    st.counters["cpu_us_per_frame"] = seconds * 1e6 / static_cast<double>(st.iterations());
    st.counters["draw_calls_per_frame"] = drawCalls;
}

void BM_Armatures(benchmark::State& st)
{
    AutoreleasePool pool("bench armatures");
    // Declared after the pool and therefore destroyed before it: the Director shuts down first,
    // then the pool goes.
    BenchArmatureView screen(st);
    if (screen.view == nullptr) return;
    benchArmatureTexture();
    benchArmatureRegister();
    Scene* scene = Scene::create();
    for (int i = 0; i < kBenchArmatures; ++i) {
        auto* armature = studio::Armature::create("bench");
        // A grid of 10 x 10 armatures; the last, i = 99, stands at (432, 288), inside the 480 x
        // 320 view.
        armature->setPosition(Vec2(static_cast<float>(i % 10) * 48, static_cast<float>(i / 10) * 32));
        armature->getAnimation()->play("loop");
        scene->addChild(armature);
    }
    st.counters["images"] = kBenchArmatures * kBenchBones;
    benchArmatureFrames(st, scene);
    // Discards the registered data, since the library may call this function several times and
    // each call registers "bench" anew.
    studio::ArmatureDataManager::destroyInstance();
}

void BM_SpritesWithActions(benchmark::State& st)
{
    AutoreleasePool pool("bench sprites with actions");
    BenchArmatureView screen(st);
    if (screen.view == nullptr) return;
    Texture2D* texture = benchArmatureTexture();
    Scene* scene = Scene::create();
    for (int i = 0; i < kBenchArmatures * kBenchBones; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        // 60 columns by 50 rows: the last sprite, i = 2999, starts at (472, 294).
        sprite->setPosition(Vec2(static_cast<float>(i % 60) * 8, static_cast<float>(i / 60) * 6));
        // Long enough never to finish while measured.
        sprite->runAction(MoveTo::create(1000, Vec2(240, 160)));
        // At 1/60 s per update, 1,000 s are 60,000 frames, so each frame turns the sprite by 0.006
        // degrees.
        sprite->runAction(RotateTo::create(1000, 360));
        scene->addChild(sprite);
    }
    st.counters["images"] = kBenchArmatures * kBenchBones;
    benchArmatureFrames(st, scene);
}

// 1,000 timelines of 20 position key frames, 5 frames apart, each on a node of its own.
void benchTimelines(benchmark::State& st, bool forwardWalk)
{
    AutoreleasePool pool("bench timelines");
    std::vector<studio::timeline::Timeline*> timelines;
    std::vector<Node*> nodes;
    for (int t = 0; t < 1000; ++t) {
        auto* timeline = studio::timeline::Timeline::create();
        for (int k = 0; k < 20; ++k) {
            auto* frame = studio::timeline::PositionFrame::create();
            // Key frames fall on 0, 5, 10 and so on up to 95.
            frame->setFrameIndex(static_cast<unsigned int>(k * 5));
            frame->setPosition(Vec2(static_cast<float>(k), static_cast<float>(t)));
            timeline->addFrame(frame);
        }
        Node* node = Node::create();
        timeline->setNode(node);
        // The vectors hold raw pointers, so timeline and node each get a reference of their own
        // here, given back after the loop.
        timeline->retain();
        node->retain();
        timelines.push_back(timeline);
        nodes.push_back(node);
    }
    int frame = 0;
    for (auto _ : st) {
        // Runs 1 to 99, then wraps to 0. One step in 100 therefore goes backwards, and frames 96
        // to 99 lie past the last key frame. Both variants see the same sequence.
        frame = (frame + 1) % 100;
        for (auto* timeline : timelines) {
            if (forwardWalk) {
                timeline->stepToFrame(frame);
            } else {
                timeline->gotoFrame(frame);
            }
        }
    }
    st.counters["timelines"] = 1000;
    for (auto* timeline : timelines) timeline->release();
    for (auto* node : nodes) node->release();
}

void BM_TimelinesForwardWalk(benchmark::State& st) { benchTimelines(st, true); }
void BM_TimelinesGotoFrame(benchmark::State& st) { benchTimelines(st, false); }

BENCHMARK(BM_Armatures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesWithActions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimelinesForwardWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimelinesGotoFrame)->Unit(benchmark::kMicrosecond);

} // namespace
