// A capture asked for from a capture's own callback, as a game that retries a failed shot does:
// the callback runs to its end, the new capture waits for the next frame, and each callback is
// called once, in order.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "support/GLTestContext.h"
#include "support/TempDir.h"
#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/director/TSDirector.h"
#include "tessera/director/TSScreenCapture.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSEventDispatcher.h"

using namespace tessera;
using tessera::testing::fileExists;

namespace {

// A view that only reports the test context's frame size.
class CaptureFrameView : public GLView {
public:
    CaptureFrameView(float width, float height) { setFrameSize(width, height); }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

class CaptureFromCallbackTest : public tessera::testing::GLTestContext {
protected:
    void SetUp() override {
        GLTestContext::SetUp();
        ASSERT_FALSE(_dir.path().empty());
        _previousWritable = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(_dir.path() + "/");
        AsyncTaskPool::setScheduler(Director::getInstance()->getScheduler());
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        _view = new CaptureFrameView(kWidth, kHeight);
        Director::getInstance()->setOpenGLView(_view);
        Director::getInstance()->getRenderer()->initGLView();
    }

    void TearDown() override {
        Director::getInstance()->setOpenGLView(nullptr);
        _view->release();
        FileUtils::getInstance()->setWritablePath(_previousWritable);
        GLTestContext::TearDown();
    }

    // What the director does after drawing a frame.
    void endFrame() { Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("director_after_draw"); }

    // Main-loop updates until `done`, or a deadline passes.
    static bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Director::getInstance()->getScheduler()->update(0.0f);
            std::this_thread::yield();
        }
        return done();
    }

    std::string written(const std::string& name) const { return _dir.path() + "/" + name; }

    tessera::testing::TempDir _dir{"ts-capture-callback"};
    std::string _previousWritable;
    GLView* _view = nullptr;
};

} // namespace

TEST_F(CaptureFromCallbackTest, ACaptureAskedForFromACallbackWaitsForTheNextFrame) {
    struct Case {
        const char* what;
        std::string first;     // the first capture's name
        bool busy;             // another capture is still being saved when the first one runs
        bool firstSucceeds;
    };
    const Case cases[] = {
        {"outside the writable directory", "../outside.png", false, false},
        {"while another is saved", "first.png", true, false},
        {"saved", "first.png", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> events;
        bool busyReported = false;
        if (c.busy) {
            utils::onCaptureScreen([&](bool, const std::string&) { busyReported = true; }, "busy.png");
        }
        // Long enough to live on the heap: the callback reads it after asking for the retry.
        const std::string tail = "the first callback ends after its retry was asked for";
        utils::captureScreen(
            [&events, tail](bool succeeded, const std::string& path) {
                events.push_back(std::string("first ") + (succeeded ? "saved " : "failed ") + path);
                utils::captureScreen(
                    [&events](bool again, const std::string& retried) {
                        events.push_back(std::string("retry ") + (again ? "saved " : "failed ") + retried);
                    },
                    "retry.png");
                events.push_back(tail);
            },
            c.first);
        endFrame();
        if (c.firstSucceeds) ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
        if (c.busy) ASSERT_TRUE(pumpUntil([&] { return busyReported; }));
        const std::string firstOutcome =
            c.firstSucceeds ? "first saved " + written(c.first) : std::string("first failed ") +
                                                                      (c.busy ? c.first : std::string());
        ASSERT_EQ(events, (std::vector<std::string>{firstOutcome, tail})) << "the retry waits for its own frame";

        endFrame();
        ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
        // A later frame calls nothing more.
        endFrame();
        for (int i = 0; i < 3; ++i) Director::getInstance()->getScheduler()->update(0.0f);
        EXPECT_EQ(events, (std::vector<std::string>{firstOutcome, tail, "retry saved " + written("retry.png")}));
        EXPECT_TRUE(fileExists(written("retry.png")));
        EXPECT_EQ(fileExists(written(c.first)), c.firstSucceeds);
        ::unlink(written("retry.png").c_str());
        ::unlink(written(c.first).c_str());
        ::unlink(written("busy.png").c_str());
    }
}

TEST_F(CaptureFromCallbackTest, ACaptureDroppedWithTheListenersLeavesTheNextOneFree) {
    // A reset takes every listener out, the pending capture's with them, before its frame: the
    // capture it waited for never comes, and the new game's captures must still run.
    std::vector<std::string> events;
    utils::captureScreen([&](bool, const std::string&) { events.push_back("old game"); }, "old.png");
    Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
    utils::captureScreen([&](bool saved, const std::string&) { events.push_back(saved ? "saved" : "failed"); },
                         "new.png");
    endFrame();
    ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"saved"});
    EXPECT_TRUE(fileExists(written("new.png")));
    ::unlink(written("new.png").c_str());
}
