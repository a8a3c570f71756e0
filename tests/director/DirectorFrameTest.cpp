#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DirectorTestSupport.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/events/TSEventCustom.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGroupCommand.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/platform/TSFileUtils.h"

using namespace tessera;
using namespace tessera::testing;

namespace {

class DirectorFrameTest : public DirectorFixture {
protected:
    // Records the five director events, the scheduler's per-frame update and the
    // notification node's visit in the order they happen.
    void recordFrame() {
        for (const char* name : {Director::EVENT_BEFORE_UPDATE, Director::EVENT_AFTER_UPDATE,
                                 Director::EVENT_AFTER_VISIT, Director::EVENT_AFTER_DRAW,
                                 Director::EVENT_PROJECTION_CHANGED}) {
            std::string event = name;
            _director->getEventDispatcher()->addCustomEventListener(event, [this, event](EventCustom* e) {
                EXPECT_EQ(e->getUserData(), _director);
                _log.push_back(event);
            });
        }
        _director->getScheduler()->schedulePerFrame(
            [this](float dt) {
                _log.push_back("update");
                _deltas.push_back(dt);
            },
            this, 0, false);
    }

    std::vector<float> _deltas;
};

TEST_F(DirectorFrameTest, DefaultsComeFromTheConfiguration) {
    EXPECT_FLOAT_EQ(_director->getAnimationInterval(), 1.0f / 60);
    EXPECT_EQ(_director->getProjection(), Director::Projection::_3D);
    EXPECT_FALSE(_director->isDisplayStats());
    EXPECT_FALSE(_director->isPaused());
    EXPECT_EQ(_director->getTotalFrames(), 0u);
    EXPECT_FLOAT_EQ(_director->getSecondsPerFrame(), 1.0f);
    EXPECT_EQ(GLProgram::getFrameSource(), static_cast<GLProgramFrameSource*>(_director));
}

TEST_F(DirectorFrameTest, FrameStepRunsInOrder) {
    recordFrame();
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick();
    const CallLog first = {"director_before_update", "update", "director_after_update", "A.onEnter",
                           "A.onEnterTransitionDidFinish", "A.render", "director_after_visit",
                           "director_after_draw"};
    EXPECT_EQ(_log, first);
    EXPECT_EQ(_director->getTotalFrames(), 1u);

    _log.clear();
    tick();
    const CallLog second = {"director_before_update", "update", "director_after_update", "A.render",
                            "director_after_visit", "director_after_draw"};
    EXPECT_EQ(_log, second);
    EXPECT_EQ(_director->getTotalFrames(), 2u);
}

TEST_F(DirectorFrameTest, ModelViewIsPushedForTheFrameAndPoppedAfter) {
    Mat4 seen;
    Mat4 moved;
    Mat4::createTranslation(5, 6, 7, &moved);
    _director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW, [&](EventCustom*) {
        // A change made during the frame is on the pushed copy only.
        _director->loadMatrix(MatrixStackType::MODELVIEW, moved);
        seen = _director->getMatrix(MatrixStackType::MODELVIEW);
    });
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick();
    EXPECT_TRUE(matrixNear(seen, moved));
    EXPECT_TRUE(matrixNear(_director->getMatrix(MatrixStackType::MODELVIEW), Mat4::IDENTITY));
}

TEST_F(DirectorFrameTest, DeltaTimeFollowsTheClockAndStartsAtZero) {
    recordFrame();
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick(500000);  // first frame after startAnimation: 0 whatever the clock says
    tick(20000);
    tick(2000000);  // a long frame is not capped
    ASSERT_EQ(_deltas.size(), 3u);
    EXPECT_FLOAT_EQ(_deltas[0], 0.0f);
    EXPECT_NEAR(_deltas[1], 0.02f, 1e-5);
    EXPECT_NEAR(_deltas[2], 2.0f, 1e-5);
    EXPECT_NEAR(_director->getDeltaTime(), 2.0f, 1e-5);

    // The clock going backwards gives 0, not a negative time.
    ManualClock::advance(-1000000);
    _director->mainLoop();
    EXPECT_FLOAT_EQ(_director->getDeltaTime(), 0.0f);

    _director->setNextDeltaTimeZero(true);
    tick(30000);
    EXPECT_FLOAT_EQ(_director->getDeltaTime(), 0.0f);
    EXPECT_FALSE(_director->isNextDeltaTimeZero());
}

TEST_F(DirectorFrameTest, AFailedClockReadGivesZeroAndKeepsTheLastUpdate) {
    recordFrame();
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick();
    ManualClock::broken() = true;
    tick(40000);
    EXPECT_FLOAT_EQ(_director->getDeltaTime(), 0.0f);
    ManualClock::broken() = false;
    tick(10000);
    // Measured from the last good read, so the failed frame's time is not lost.
    EXPECT_NEAR(_director->getDeltaTime(), 0.05f, 1e-5);
}

TEST_F(DirectorFrameTest, PauseSkipsUpdatesButStillDraws) {
    recordFrame();
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick();
    _director->pause();
    EXPECT_TRUE(_director->isPaused());
    EXPECT_FLOAT_EQ(_director->getAnimationInterval(), 0.25f);
    _director->pause();  // a second pause must not lose the interval to restore

    _log.clear();
    tick(250000);
    const CallLog paused = {"A.render", "director_after_visit", "director_after_draw"};
    EXPECT_EQ(_log, paused);

    _director->resume();
    EXPECT_FALSE(_director->isPaused());
    EXPECT_FLOAT_EQ(_director->getAnimationInterval(), 1.0f / 60);
    _deltas.clear();
    tick(5000000);  // the time spent paused never reaches the scheduler
    ASSERT_EQ(_deltas.size(), 1u);
    EXPECT_FLOAT_EQ(_deltas[0], 0.0f);
}

TEST_F(DirectorFrameTest, StopAnimationStopsDrawingUntilStarted) {
    recordFrame();
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick();
    _director->stopAnimation();
    _log.clear();
    tick();
    EXPECT_TRUE(_log.empty());
    // A new interval does not restart a stopped animation.
    _director->setAnimationInterval(1.0f / 30);
    tick();
    EXPECT_TRUE(_log.empty());
    EXPECT_FLOAT_EQ(_director->getAnimationInterval(), 1.0f / 30);
    _director->startAnimation();
    tick();
    EXPECT_FALSE(_log.empty());
}

TEST_F(DirectorFrameTest, NotificationNodeIsEnteredVisitedAndExited) {
    CallLog& log = _log;
    struct Probe : Node {
        CallLog* log;
        void onEnter() override { log->push_back("N.onEnter"); Node::onEnter(); }
        void onEnterTransitionDidFinish() override { log->push_back("N.onEnterTransitionDidFinish"); }
        void onExitTransitionDidStart() override { log->push_back("N.onExitTransitionDidStart"); }
        void onExit() override { log->push_back("N.onExit"); Node::onExit(); }
        void cleanup() override { log->push_back("N.cleanup"); Node::cleanup(); }
        void visit(Renderer*, const Mat4& transform, uint32_t flags) override {
            EXPECT_TRUE(matrixNear(transform, Mat4::IDENTITY));
            EXPECT_EQ(flags, 0u);
            log->push_back("N.visit");
        }
    };
    Probe* probe = new Probe();
    probe->log = &log;
    _director->setNotificationNode(probe);
    probe->release();  // the director holds it now
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick();
    _director->setNotificationNode(nullptr);
    const CallLog expected = {"N.onEnter", "N.onEnterTransitionDidFinish", "A.onEnter", "A.onEnterTransitionDidFinish",
                              "A.render", "N.visit", "N.onExitTransitionDidStart", "N.onExit", "N.cleanup"};
    EXPECT_EQ(_log, expected);
}

TEST_F(DirectorFrameTest, EndPurgesAtTheNextTickAndDrawsNothing) {
    recordFrame();
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick();
    _director->end();
    _log.clear();
    tick();
    // Only the running scene's teardown: no frame.
    const CallLog expected = {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup"};
    EXPECT_EQ(_log, expected);
    Director* fresh = Director::getInstance();
    EXPECT_EQ(fresh->getRunningScene(), nullptr);
    EXPECT_EQ(fresh->getTotalFrames(), 0u);
}

// A node that says whether it is alive.
struct CountedNode : Node {
    explicit CountedNode(bool* alive) : alive(alive) { *alive = true; }
    ~CountedNode() override { *alive = false; }
    bool* alive;
};

// A node outside the tree that runs an action holds the action manager, which holds it
// through the action: nothing frees either unless the end drops the actions.
TEST_F(DirectorFrameTest, EndFreesANodeOutsideTheTreeThatRunsAnAction) {
    bool alive = false;
    auto* node = new CountedNode(&alive);
    node->init();
    node->runAction(RepeatForever::create(RotateBy::create(0.1f, 30)));
    node->release();
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick();
    ASSERT_TRUE(alive);
    _director->end();
    tick();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(alive);
}

// A node made before the end and given an action after it: the ended director's action
// manager, which nothing steps, would hold the node, which holds the manager.
TEST_F(DirectorFrameTest, AnActionGivenAfterTheEndToAnEarlierNodeIsRefused) {
    bool alive = false;
    auto* node = new CountedNode(&alive);
    node->init();
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick();
    _director->end();
    tick();
    node->runAction(RepeatForever::create(RotateBy::create(0.1f, 30)));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(alive);
}

// A group command made before the end and freed after it (a node the script kept) gives
// its id back to the pool it came from: given to the next director's pool, the number went
// to a second live group there, and a group nested in its twin held its own queue.
// Made again (init, each frame it is drawn), such a command takes its new id from the pool
// of the renderer that draws now.
TEST_F(DirectorFrameTest, AGroupCommandOutlivingTheEndGivesItsIdBackToItsOwnPool) {
    auto* old = new GroupCommand();
    GroupCommand kept;
    _director->end();
    tick();
    GroupCommand first;
    GroupCommand second;
    delete old;
    GroupCommand third;
    EXPECT_NE(third.getRenderQueueID(), first.getRenderQueueID());
    EXPECT_NE(third.getRenderQueueID(), second.getRenderQueueID());
    kept.init(0);
    EXPECT_NE(kept.getRenderQueueID(), first.getRenderQueueID());
    EXPECT_NE(kept.getRenderQueueID(), second.getRenderQueueID());
    EXPECT_NE(kept.getRenderQueueID(), third.getRenderQueueID());
}

// A reset while a loading thread reads files: the thread ends before the file utilities go,
// and does not make them anew behind the main thread's back.
TEST_F(DirectorFrameTest, AResetStopsTheLoadingThreadsBeforeTheFileUtilities) {
    FileUtils::getInstance()->addSearchPath("/reset-test-marker", true);
    std::atomic<bool> sawMarker{false};
    std::atomic<bool> ran{false};
    AsyncTaskPool::getInstance()->enqueue(AsyncTaskPool::TaskType::TASK_IO, [](void*) {}, nullptr, [&] {
        // Still reading when the reset begins.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
        for (const std::string& path : paths) {
            if (path.find("reset-test-marker") != std::string::npos) sawMarker = true;
        }
        ran = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    _director->reset();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(sawMarker) << "the thread read files after the file utilities were gone";
}

TEST_F(DirectorFrameTest, PoppingTheLastSceneEnds) {
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick();
    _director->popScene();
    _log.clear();
    tick();
    const CallLog expected = {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup"};
    EXPECT_EQ(_log, expected);
}

TEST_F(DirectorFrameTest, StatisticsSmoothTheFrameRate) {
    _director->setDisplayStats(true);
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick();
    for (int i = 0; i < 200; ++i) tick(20000);
    // Smoothed towards 50 frames a second; the frames themselves take no clock time.
    EXPECT_NEAR(_director->getFrameRate(), 50.0f, 0.5f);
    EXPECT_NEAR(_director->getSecondsPerFrame(), 0.0f, 1e-4);
}

// Records the events the director sends to the script engine.
class FrameScriptEngine : public ScriptEngineProtocol {
public:
    explicit FrameScriptEngine(std::vector<int>* events) : _events(events) {}
    void removeScriptObject(Ref*) override {}
    void removeScriptHandler(int) override {}
    int duplicateScriptHandler(int handler) override { return handler; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(ScriptEvent* evt) override {
        _events->push_back(evt->type);
        return 0;
    }
    bool handleAssert(const char*) override { return false; }
    void setCalledFromScript(bool) override {}
    bool isCalledFromScript() override { return false; }
    bool parseConfig(int, const char*) override { return false; }

private:
    std::vector<int>* _events;
};

TEST_F(DirectorFrameTest, RestartTearsScenesDownAndTellsTheScripts) {
    std::vector<int> scriptEvents;
    ScriptEngineManager::getInstance()->setScriptEngine(new FrameScriptEngine(&scriptEvents));
    _director->runWithScene(RecordingScene::create("A", &_log));
    tick();
    _director->restart();
    _log.clear();
    tick();
    ScriptEngineManager::destroyInstance();

    const CallLog expected = {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup"};
    EXPECT_EQ(_log, expected);
    EXPECT_EQ(scriptEvents, std::vector<int>{kRestartGameEvent});
    // The same director lives on, stopped, with no scene, until a scene is run again.
    EXPECT_EQ(Director::getInstance(), _director);
    EXPECT_EQ(_director->getRunningScene(), nullptr);

    // The action manager's update is scheduled again, ahead of everything else.
    bool updated = false;
    _director->getScheduler()->schedulePerFrame([&](float) { updated = true; }, this, 0, false);
    _director->runWithScene(RecordingScene::create("B", &_log));
    _log.clear();
    tick();
    EXPECT_TRUE(updated);
    const CallLog second = {"B.onEnter", "B.onEnterTransitionDidFinish", "B.render"};
    EXPECT_EQ(_log, second);
}

} // namespace
