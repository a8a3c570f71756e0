/*
 * Checks screen capture from request to saved file, on a GL context the tests draw into
 * themselves. A test asks for a capture, sends the after-draw event in place of a real frame where
 * the request waits for one, then updates the director's scheduler until the callback has filled a
 * CaptureResult. Successful saves are judged by reported path and, in some tests, by decoding the
 * file and sampling its corners. The director and the file utilities are shared singletons, so the
 * fixture points them at its own view and temporary directory and undoes that afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/director/TSScreenCapture.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSRenderer.h"

using namespace tessera;
using tessera::testing::fileExists;
using tessera::testing::rgba;

namespace {

// The call count tells "not answered yet" from "answered with failure", since a fresh result
// already reads as failed with an empty path.
struct CaptureResult {
    int calls = 0;
    bool succeed = false;
    std::string path;
};

// A view that only reports the test context's frame size.
class FrameOnlyView : public GLView {
public:
    FrameOnlyView(float width, float height) { setFrameSize(width, height); }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

class UtilsCaptureTest : public tessera::testing::GLTestContext {
protected:
    void SetUp() override {
        GLTestContext::SetUp();
        // A writable array, because mkdtemp replaces the X characters in place.
        char dirTemplate[] = "/tmp/tessera-capture-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        // The trailing slash lets tests append a file name directly; those that need the bare
        // directory name cut the last character off.
        _dir = std::string(dirTemplate) + "/";
        _previousWritable = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(_dir);
        // The same scheduler that waitFor updates by hand.
        AsyncTaskPool::setScheduler(Director::getInstance()->getScheduler());
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        // The fixture keeps this reference until TearDown, so a test may detach the view from the
        // director and attach it again.
        _view = new FrameOnlyView(kWidth, kHeight);
        Director::getInstance()->setOpenGLView(_view);
        // The director's renderer outlives each test's context: give it this one's buffers.
        Director::getInstance()->getRenderer()->initGLView();
        drawPattern();
    }

    void TearDown() override {
        // The director lets go of the view before the fixture releases it.
        Director::getInstance()->setOpenGLView(nullptr);
        _view->release();
        FileUtils::getInstance()->setWritablePath(_previousWritable);
        std::string command = "rm -rf '" + _dir + "'";
        EXPECT_EQ(0, std::system(command.c_str()));
        GLTestContext::TearDown();
    }

    // Red everywhere, a green block in the top-left corner, blue in the bottom-right,
    // so that a capture saved upside down or mirrored shows.
    void drawPattern() {
        // The full clear comes before the scissor test is enabled, as glClear touches only the
        // scissor box while it is on.
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, kHeight - 16, 16, 16);  // GL rows count from the bottom
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(kWidth - 16, 0, 16, 16);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        ASSERT_TRUE(tessera::testing::colorNear(pixel(2, 2), rgba(0, 255, 0)));
    }

    // Keeps a bare pointer, so the result must outlive any callback still to come; tests wait for
    // the answer before leaving scope.
    utils::CaptureCallback recorder(CaptureResult* result) {
        return [result](bool succeed, const std::string& path) {
            ++result->calls;
            result->succeed = succeed;
            result->path = path;
        };
    }

    // What the director does after drawing a frame.
    void endFrame() { Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("director_after_draw"); }

    // Runs main-loop updates until the capture reports, or a deadline passes.
    bool waitFor(const CaptureResult& result) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (result.calls == 0 && std::chrono::steady_clock::now() < deadline) {
            // A zero step lets waiting callbacks run without advancing scheduled time.
            Director::getInstance()->getScheduler()->update(0.0f);
            std::this_thread::yield();
        }
        // Reads the count again, so an answer from the last update counts even if the deadline has
        // passed by then.
        return result.calls > 0;
    }

    // 0xRRGGBBAA of a decoded RGB or RGBA image, y = 0 the top row.
    static uint32_t imagePixel(Image* image, int x, int y) {
        // Bytes per pixel follow from the data size: a 100 x 50 image with 15000 bytes has 3, one
        // with 20000 has 4. RGB pixels get alpha 255 below, so both formats compare against the
        // same colours.
        const int bpp = static_cast<int>(image->getDataLen() / (image->getWidth() * image->getHeight()));
        const unsigned char* p = image->getData() + (y * image->getWidth() + x) * bpp;
        return rgba(p[0], p[1], p[2], bpp == 4 ? p[3] : 255);
    }

    // Samples 4 pixels in from each corner, well inside the 16-pixel blocks. An upside-down save
    // would put green at the bottom left and a mirrored one at the top right, where red is
    // expected.
    void expectUprightPattern(const std::string& path, int tolerance) {
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFile(path)) << path;
        EXPECT_EQ(kWidth, image->getWidth());
        EXPECT_EQ(kHeight, image->getHeight());
        EXPECT_TRUE(tessera::testing::colorNear(imagePixel(image, 4, 4), rgba(0, 255, 0), tolerance));
        EXPECT_TRUE(tessera::testing::colorNear(imagePixel(image, kWidth - 4, kHeight - 4), rgba(0, 0, 255), tolerance));
        EXPECT_TRUE(tessera::testing::colorNear(imagePixel(image, kWidth - 4, 4), rgba(255, 0, 0), tolerance));
        EXPECT_TRUE(tessera::testing::colorNear(imagePixel(image, 4, kHeight - 4), rgba(255, 0, 0), tolerance));
        image->release();
    }

    std::string _dir;
    std::string _previousWritable;
    GLView* _view = nullptr;
};

} // namespace

TEST_F(UtilsCaptureTest, RelativeNameSavesTheNextFrameIntoTheWritableDirectory) {
    CaptureResult result;
    utils::captureScreen(recorder(&result), "shot.png");
    // Nothing happens before the frame ends.
    Director::getInstance()->getScheduler()->update(0.0f);
    EXPECT_EQ(0, result.calls);
    endFrame();
    ASSERT_TRUE(waitFor(result));
    EXPECT_TRUE(result.succeed);
    EXPECT_EQ(_dir + "shot.png", result.path);
    // PNG is lossless, so the colours must match exactly.
    expectUprightPattern(result.path, 0);
}

TEST_F(UtilsCaptureTest, AbsolutePathInsideTheWritableDirectorySavesThereAsJpeg) {
    ASSERT_EQ(0, ::mkdir((_dir + "shots").c_str(), 0700));
    const std::string target = _dir + "shots/frame.jpg";
    CaptureResult result;
    utils::captureScreen(recorder(&result), target);
    endFrame();
    ASSERT_TRUE(waitFor(result));
    EXPECT_TRUE(result.succeed);
    // An absolute path comes back as given, without the writable directory put in front again.
    EXPECT_EQ(target, result.path);
    expectUprightPattern(target, 24);  // JPEG is lossy
}

TEST_F(UtilsCaptureTest, SecondRequestBeforeTheFrameIsIgnored) {
    CaptureResult first;
    CaptureResult second;
    utils::captureScreen(recorder(&first), "first.png");
    utils::captureScreen(recorder(&second), "second.png");
    endFrame();
    ASSERT_TRUE(waitFor(first));
    // A second frame must not run a capture that was never installed.
    endFrame();
    // A few extra updates give a wrongly kept second request the chance to show up in the counts.
    for (int i = 0; i < 3; ++i) Director::getInstance()->getScheduler()->update(0.0f);
    EXPECT_EQ(1, first.calls);
    EXPECT_EQ(0, second.calls);
    EXPECT_TRUE(fileExists(_dir + "first.png"));
    EXPECT_FALSE(fileExists(_dir + "second.png"));
}

TEST_F(UtilsCaptureTest, CaptureWhileOneIsSavingFailsAtOnce) {
    CaptureResult saving;
    CaptureResult overlapping;
    utils::onCaptureScreen(recorder(&saving), "a.png");
    utils::onCaptureScreen(recorder(&overlapping), "b.png");
    // Answered inside the call, before any scheduler update, and with the name as passed rather
    // than the full path.
    EXPECT_EQ(1, overlapping.calls);
    EXPECT_FALSE(overlapping.succeed);
    EXPECT_EQ("b.png", overlapping.path);
    ASSERT_TRUE(waitFor(saving));
    EXPECT_TRUE(saving.succeed);
    // Once the first is reported, captures run again.
    CaptureResult after;
    utils::onCaptureScreen(recorder(&after), "c.png");
    ASSERT_TRUE(waitFor(after));
    EXPECT_TRUE(after.succeed);
}

TEST_F(UtilsCaptureTest, FailedSaveReportsTheOutputPath) {
    CaptureResult result;
    // The name stays inside the writable directory, so it is accepted; the save fails because the
    // subdirectory does not exist.
    utils::onCaptureScreen(recorder(&result), "no-such-dir/shot.png");
    ASSERT_TRUE(waitFor(result));
    EXPECT_FALSE(result.succeed);
    EXPECT_EQ(_dir + "no-such-dir/shot.png", result.path);
}

TEST_F(UtilsCaptureTest, NamesThatLeaveTheWritableDirectoryAreRefused) {
    // Both names share the directory's text without its slash: for "/tmp/x/" they are
    // "/tmp/x-outside.png" and "/tmp/x2/x.png". A plain prefix comparison that left out the slash
    // would let them through.
    const std::string outside = _dir.substr(0, _dir.size() - 1) + "-outside.png";
    const std::string sibling = _dir.substr(0, _dir.size() - 1) + "2/x.png";
    // "sub/../../escape.png" goes down one level and up two, so it ends outside although it starts
    // with an ordinary directory. The empty name is refused as well.
    const std::string names[] = {
        "../escape.png", "sub/../../escape.png", "..", outside, "/tmp/tessera-capture-escape.png",
        _dir + "../escape.png", sibling, "",
    };
    for (const std::string& name : names) {
        // A new log capture for each name, so an earlier refusal's line cannot satisfy the check.
        tessera::testing::LogCapture log;
        CaptureResult result;
        utils::captureScreen(recorder(&result), name);
        endFrame();
        EXPECT_EQ(1, result.calls) << name;  // answered during the frame, nothing queued
        EXPECT_FALSE(result.succeed) << name;
        EXPECT_EQ("", result.path) << name;
        EXPECT_TRUE(log.contains("outside the writable directory")) << name;
    }
    EXPECT_FALSE(fileExists(_dir.substr(0, _dir.size() - 1) + "/../escape.png"));
    EXPECT_FALSE(fileExists(outside));
    EXPECT_FALSE(fileExists("/tmp/tessera-capture-escape.png"));
    // A name with dots that is not ".." is an ordinary file name.
    CaptureResult dotted;
    utils::onCaptureScreen(recorder(&dotted), "..hidden.png");
    ASSERT_TRUE(waitFor(dotted));
    EXPECT_TRUE(dotted.succeed);
    EXPECT_EQ(_dir + "..hidden.png", dotted.path);
}

TEST_F(UtilsCaptureTest, NoViewReportsFailureWithoutAPath) {
    Director::getInstance()->setOpenGLView(nullptr);
    tessera::testing::LogCapture log;
    CaptureResult result;
    utils::onCaptureScreen(recorder(&result), "shot.png");
    // The failure is reported within the call, so no waiting is needed here.
    EXPECT_EQ(1, result.calls);
    EXPECT_FALSE(result.succeed);
    EXPECT_EQ("", result.path);
    EXPECT_TRUE(log.contains("no GL view"));
    // The failure leaves no capture running.
    Director::getInstance()->setOpenGLView(_view);
    CaptureResult next;
    utils::onCaptureScreen(recorder(&next), "shot.png");
    ASSERT_TRUE(waitFor(next));
    EXPECT_TRUE(next.succeed);
}
