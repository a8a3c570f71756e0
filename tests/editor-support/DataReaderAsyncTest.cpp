// The loader thread: files decoded off the main thread, picked up one per frame. Also run under
// the thread sanitizer (tools/tsan); no GL, no sprite sheets.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSRef.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/armature/TSDataReaderHelper.h"
#include "tessera/editor-support/armature/TSDatas.h"

namespace {

// These tests drive the data reader's asynchronous loading by ticking the director's scheduler by
// hand, so each pickup happens at a known point on the test's own thread. Requests go in through
// the fixture's queue helper, frames are run until the results are in, and a recording target
// keeps what every progress call saw. The armature manager and the loader are singletons shared by
// the tests, so teardown destroys them to give the next test an empty registry.
std::string asyncFixture(const std::string& name)
{
    return std::string(TESSERA_TEST_FIXTURES) + "/armature/" + name;
}

class AsyncProgress : public tessera::Ref {
public:
    void onProgress(float fraction)
    {
        // The three vectors grow together, so index i in each describes the same progress call.
        fractions.push_back(fraction);
        frames.push_back(frame);
        armaturesSeen.push_back(studio::ArmatureDataManager::getInstance()->getArmatureDatas().size());
    }
    std::vector<float> fractions;
    std::vector<int> frames;
    std::vector<size_t> armaturesSeen;
    int frame = 0;
};

class DataReaderAsyncTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Destroying the manager also ends the loader, which drops its holds on the target before
        // the fixture gives up its own reference.
        studio::ArmatureDataManager::destroyInstance();
        progress->release();
    }
    // Fetched anew on each use, since a test may destroy the instance midway and go on with a new
    // one.
    static studio::DataReaderHelper* loader() { return studio::DataReaderHelper::getInstance(); }
    void queue(const std::string& path, bool withTarget = true)
    {
        loader()->loadDataFileAsync("", "", path, withTarget ? progress : nullptr,
                                    withTarget ? TS_SCHEDULE_SELECTOR(AsyncProgress::onProgress) : nullptr);
    }
    // Runs frames until `count` progress calls arrived or the loader is idle; a deadline, no sleeps.
    void runFramesUntil(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Goes on while either condition holds, so requests without a target are waited for too,
        // though they add no progress call. On timeout it just returns, and the caller's
        // expectations have to notice.
        while ((progress->fractions.size() < count || loader()->getPendingCount() > 0) &&
               std::chrono::steady_clock::now() < deadline) {
            // Counted up before the update, so a callback run inside it records the number of the
            // current frame.
            ++progress->frame;
            tessera::Director::getInstance()->getScheduler()->update(1.0f / 60);
            std::this_thread::yield();
        }
    }

    tessera::AutoreleasePool pool{"async data reader"};
    // Starts with one reference, the fixture's own; the reference counts expected in the tests are
    // that one plus one per pending request.
    AsyncProgress* progress = new AsyncProgress();
};

TEST_F(DataReaderAsyncTest, ThreeRequestsReportAThirdEachOnSuccessiveFrames)
{
    queue(asyncFixture("hero.xml"));
    queue(asyncFixture("hero.ExportJson"));
    queue(asyncFixture("hero.csb"));
    EXPECT_EQ(loader()->getPendingCount(), 3u);
    EXPECT_EQ(progress->getReferenceCount(), 4u) << "each request holds its target";
    EXPECT_TRUE(studio::ArmatureDataManager::getInstance()->getArmatureDatas().empty())
        << "nothing reaches the registry before pickup";
    runFramesUntil(3);

    ASSERT_EQ(progress->fractions.size(), 3u);
    // The fraction is requests picked up over requests in the batch: 1/3, 2/3, then 3/3.
    EXPECT_FLOAT_EQ(progress->fractions[0], 1.f / 3);
    EXPECT_FLOAT_EQ(progress->fractions[1], 2.f / 3);
    EXPECT_FLOAT_EQ(progress->fractions[2], 1.f);
    EXPECT_LT(progress->frames[0], progress->frames[1]) << "one pickup per frame";
    EXPECT_LT(progress->frames[1], progress->frames[2]);
    EXPECT_EQ(progress->armaturesSeen[0], 2u) << "registered on the main thread before the progress call";
    EXPECT_EQ(progress->getReferenceCount(), 1u);
    EXPECT_EQ(loader()->getTotalCount(), 0u) << "the batch ended";

    auto* manager = studio::ArmatureDataManager::getInstance();
    ASSERT_NE(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager->getAnimationData("hero")->getMovement("walk")->getMovementBoneData("head")->frameList.size(), 2)
        << "the container, loaded last, replaced the XML records";

    // A frame after the batch changes nothing: the pickup is unscheduled.
    runFramesUntil(3);
    EXPECT_EQ(progress->fractions.size(), 3u);
}

TEST_F(DataReaderAsyncTest, AlreadyLoadedReportsProgressAtOnce)
{
    queue(asyncFixture("hero.ExportJson"));
    runFramesUntil(1);
    // The file is already loaded, so the callback runs inside this call and the second fraction is
    // there without another frame.
    queue(asyncFixture("hero.ExportJson"));
    ASSERT_EQ(progress->fractions.size(), 2u);
    EXPECT_FLOAT_EQ(progress->fractions[1], 1.f) << "no batch running: 1";
    EXPECT_EQ(loader()->getPendingCount(), 0u);

    tessera::testing::TempDir dir("data-reader-async");
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(dir.path() + "/a" + std::to_string(i) + ".json");
        tessera::testing::writeAll(paths.back(), "{\"armature_data\":[{\"name\":\"a" + std::to_string(i) + "\"}]}");
        queue(paths.back());
    }
    // The count is the running total, which already stands at 2; it is the pending requests that
    // keep frames going until all four files are in, giving 2 + 4 = 6 calls.
    runFramesUntil(4);
    ASSERT_EQ(progress->fractions.size(), 6u);
    EXPECT_FLOAT_EQ(progress->fractions[5], 1.f);
}

TEST_F(DataReaderAsyncTest, HalfABatchPendingReportsAHalf)
{
    tessera::testing::TempDir dir("data-reader-half");
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(dir.path() + "/h" + std::to_string(i) + ".json");
        tessera::testing::writeAll(paths.back(), "{\"armature_data\":[{\"name\":\"h" + std::to_string(i) + "\"}]}");
        queue(paths.back());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A loop of its own, because runFramesUntil would drain the whole batch; this one stops with
    // two of the four files picked up.
    while (progress->fractions.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        tessera::Director::getInstance()->getScheduler()->update(1.0f / 60);
        std::this_thread::yield();
    }
    ASSERT_EQ(progress->fractions.size(), 2u);
    // Already loaded, so it reports at once without joining the batch: the fraction stays at 2 of
    // 4, or 0.5.
    queue(paths[0]);
    ASSERT_EQ(progress->fractions.size(), 3u);
    EXPECT_FLOAT_EQ(progress->fractions[2], 0.5f);
    // Four files plus the immediate repeat make five calls.
    runFramesUntil(5);
    EXPECT_FLOAT_EQ(progress->fractions.back(), 1.f);
}

TEST_F(DataReaderAsyncTest, RequestsWithoutTargetOrSheetsStillLoad)
{
    loader()->loadDataFileAsync("hero.png", "", asyncFixture("hero.csb"), nullptr, nullptr);
    queue(asyncFixture("hero.ExportJson"));
    runFramesUntil(1);
    auto* manager = studio::ArmatureDataManager::getInstance();
    EXPECT_NE(manager->getArmatureData("weapon"), nullptr);
    // Two requests finished, but only the second had a target to tell.
    EXPECT_EQ(progress->fractions.size(), 1u);
    const studio::ConfigFileRecord* record = manager->getConfigFileRecord(asyncFixture("hero.csb"));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->spriteSheets.empty()) << "an image path without a property list registers nothing";
}

TEST_F(DataReaderAsyncTest, MissingFileStillCompletes)
{
    queue("/nonexistent/armature.ExportJson");
    runFramesUntil(1);
    ASSERT_EQ(progress->fractions.size(), 1u);
    // A failed read still counts as finished, 1 of 1, so a fraction of 1 does not tell a caller
    // that anything was registered.
    EXPECT_FLOAT_EQ(progress->fractions[0], 1.f);
    EXPECT_TRUE(studio::ArmatureDataManager::getInstance()->getArmatureDatas().empty());
}

TEST_F(DataReaderAsyncTest, DestroyingTheLoaderDecodesQueuedRequestsAndReleasesTargets)
{
    const unsigned int objectsBefore = tessera::getRefObjectCounter();
    queue(asyncFixture("hero.xml"));
    queue(asyncFixture("hero.csb"));
    queue(asyncFixture("hero.ExportJson"));
    EXPECT_EQ(progress->getReferenceCount(), 4u);
    // No frame has run since queueing, so all three requests are still waiting for pickup; their
    // targets are released without a progress call.
    studio::ArmatureDataManager::destroyInstance();
    EXPECT_EQ(progress->getReferenceCount(), 1u);
    EXPECT_GT(tessera::getRefObjectCounter(), objectsBefore + 100) << "all three files were decoded";
    EXPECT_TRUE(progress->fractions.empty());
    // A fresh loader works after the old one is gone.
    queue(asyncFixture("hero.ExportJson"));
    runFramesUntil(1);
    EXPECT_EQ(progress->fractions.size(), 1u);
}

} // namespace
