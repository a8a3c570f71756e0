#pragma once
// Shared pieces of the director tests: a hand-driven wall clock, a scene that records
// its lifecycle calls, and a fixture that hands every test a fresh director.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {

// Seconds and microseconds the director reads as "now"; fails when `broken`.
struct ManualClock {
    static long& seconds() { static long value = 1000; return value; }
    static long& microseconds() { static long value = 0; return value; }
    static bool& broken() { static bool value = false; return value; }
    static bool read(long* s, long* us) {
        if (broken()) return false;
        *s = seconds();
        *us = microseconds();
        return true;
    }
    static void advance(long us) {
        long total = seconds() * 1000000 + microseconds() + us;
        seconds() = total / 1000000;
        microseconds() = total % 1000000;
    }
};

using CallLog = std::vector<std::string>;

inline ::testing::AssertionResult matrixNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(actual.m[i] - expected.m[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << "element " << i << " is " << actual.m[i] << ", expected "
                                                 << expected.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Appends "<name>.<call>" for every lifecycle call it receives.
class RecordingScene : public Scene {
public:
    static RecordingScene* create(const std::string& name, CallLog* log) {
        RecordingScene* scene = new RecordingScene(name, log);
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnter() override { record("onEnter"); Scene::onEnter(); }
    void onEnterTransitionDidFinish() override { record("onEnterTransitionDidFinish"); Scene::onEnterTransitionDidFinish(); }
    void onExitTransitionDidStart() override { record("onExitTransitionDidStart"); Scene::onExitTransitionDidStart(); }
    void onExit() override { record("onExit"); Scene::onExit(); }
    void cleanup() override { record("cleanup"); Scene::cleanup(); }
    void render(Renderer* renderer) override { record("render"); Scene::render(renderer); }

private:
    RecordingScene(const std::string& name, CallLog* log) : _name(name), _log(log) {}
    void record(const char* call) { _log->push_back(_name + "." + call); }

    std::string _name;
    CallLog* _log;
};

class DirectorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ManualClock::broken() = false;
        Director::setWallClock(&ManualClock::read);
        _director = Director::getInstance();
        // Attaching a GL view enables it; these tests run without one.
        _director->getEventDispatcher()->setEnabled(true);
    }

    void TearDown() override {
        // Purges at the next pass; the singleton is gone afterwards.
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::setWallClock(nullptr);
    }

    // One display-link tick, `us` microseconds after the previous one.
    void tick(long us = 16667) {
        ManualClock::advance(us);
        _director->mainLoop();
    }

    Director* _director = nullptr;
    CallLog _log;  // outlives the scenes: the purge in TearDown still reports to it
};

} // namespace testing
} // namespace tessera
