/*
 * Exercises Downloader with real transfers from a local server: plain data and file tasks, error
 * statuses, resumed and restarted files, the start limit, broken answers and relative paths. Each
 * test attaches a DownloaderRecord, creates tasks under identifiers of its own and pumps the main
 * thread until the record shows the expected endings, since callbacks for running transfers arrive
 * only through that pumping. The checks then compare the record with the files on disk. A file
 * task collects its bytes in a ".tmp" file beside the destination, and several tests depend on
 * that file surviving a failed transfer or being there beforehand.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "UpdaterTestSupport.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/updater/TSDownloader.h"

namespace tessera {
namespace testing {
namespace {

using network::DownloadTask;
using network::Downloader;

// Everything a downloader reported, per task identifier.
struct DownloaderRecord {
    // One final report of a task. Only errors fill code, internal and text, and only data tasks
    // fill body; status is the HTTP status the task carried at that moment.
    struct Ending {
        std::string kind;  // "data", "file" or "error"
        int code = 0;
        int internal = 0;
        std::string text;
        std::string body;
        long status = 0;
    };
    // A list for each identifier rather than a single value, so that a task ending twice is
    // noticed instead of overwriting its first ending.
    std::map<std::string, std::vector<Ending>> endings;
    // Each step keeps the three numbers of one progress call; the tests read the second as the
    // bytes so far and the third as the expected total.
    std::map<std::string, std::vector<std::vector<int64_t>>> progress;
    // Identifiers in the order their tasks ended, one entry per ending, which also makes its
    // length the number of endings.
    std::vector<std::string> order;
    bool offMainThread = false;
    // Taken from the thread that constructs the record, so a record has to be made on the main
    // thread for offMainThread to mean anything.
    std::thread::id mainThread = std::this_thread::get_id();

    // Has to run before the tasks are created, because bad parameters are reported inside the
    // create call. The callbacks keep a pointer to this record.
    void attach(Downloader& downloader) {
        downloader.onDataTaskDone = [this](const DownloadTask& task, std::vector<unsigned char>& data) {
            end(task, {"data", 0, 0, "", std::string(data.begin(), data.end()), task.statusCode()});
        };
        downloader.onFileTaskDone = [this](const DownloadTask& task) { end(task, {"file", 0, 0, "", "", task.statusCode()}); };
        downloader.onTaskError = [this](const DownloadTask& task, int code, int internal, const std::string& text) {
            end(task, {"error", code, internal, text, "", task.statusCode()});
        };
        downloader.onTaskProgress = [this](const DownloadTask& task, int64_t a, int64_t b, int64_t c) {
            // Or-ing makes the flag stick: one call from another thread is enough to keep it true,
            // whatever follows.
            offMainThread |= std::this_thread::get_id() != mainThread;
            progress[task.identifier].push_back({a, b, c});
        };
    }
    void end(const DownloadTask& task, const Ending& ending) {
        offMainThread |= std::this_thread::get_id() != mainThread;
        endings[task.identifier].push_back(ending);
        order.push_back(task.identifier);
    }
    size_t ended() const { return order.size(); }
};

// Builds the same text for the same size, so expected contents can be computed instead of stored.
// The i / 13 term shifts the letters as the text goes on (index 0 gives 'a', 1 gives 'h', 13 gives
// 'o'); without it they would repeat every 26 bytes and a misplaced piece could go unseen.
std::string downloaderBlob(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return text;
}

class DownloaderTest : public UpdateServerFixture {};

TEST_F(DownloaderTest, BadParametersAreReportedBeforeCreateReturns) {
    struct Case {
        bool file;
        std::string url;
        std::string path;
        std::string text;
    };
    const Case cases[] = {
        {false, "", "", "URL or is empty."},
        {true, "", "/tmp/x", "URL or storage path is empty."},
        {true, "http://127.0.0.1:1/x", "", "URL or storage path is empty."},
    };
    for (const Case& c : cases) {
        Downloader downloader;
        DownloaderRecord record;
        record.attach(downloader);
        auto task = c.file ? downloader.createDownloadFileTask(c.url, c.path, "id")
                           : downloader.createDownloadDataTask(c.url, "id");
        EXPECT_EQ(task, nullptr);
        // Nothing has been pumped by now, so the ending can only have come from within the create
        // call.
        ASSERT_EQ(record.endings["id"].size(), 1u) << c.text;
        EXPECT_EQ(record.endings["id"][0].code, DownloadTask::ERROR_BAD_PARAMS);
        EXPECT_EQ(record.endings["id"][0].text, c.text);
    }
    // Without an error callback the task is simply refused.
    Downloader quiet;
    EXPECT_EQ(quiet.createDownloadDataTask(""), nullptr);
}

TEST_F(DownloaderTest, DataAndFileTasksOnOkAndErrorStatuses) {
    serve("doc.txt", "the document");
    Downloader downloader;
    DownloaderRecord record;
    record.attach(downloader);
    downloader.createDownloadDataTask(url("/files/doc.txt"), "data-ok");
    downloader.createDownloadDataTask(url("/status/404"), "data-404");
    downloader.createDownloadFileTask(url("/files/doc.txt"), work("out/doc.txt"), "file-ok");
    downloader.createDownloadFileTask(url("/status/404"), work("missing.txt"), "file-404");
    ASSERT_TRUE(updaterPumpUntil([&] { return record.ended() == 4; }));
    EXPECT_FALSE(record.offMainThread);

    EXPECT_EQ(record.endings["data-ok"][0].kind, "data");
    EXPECT_EQ(record.endings["data-ok"][0].body, "the document");
    EXPECT_EQ(record.endings["data-ok"][0].status, 200);
    // A data task delivers an error page as data, and says which status came with it.
    EXPECT_EQ(record.endings["data-404"][0].kind, "data");
    EXPECT_EQ(record.endings["data-404"][0].body, "status page 404");
    EXPECT_EQ(record.endings["data-404"][0].status, 404);

    EXPECT_EQ(record.endings["file-ok"][0].kind, "file");
    EXPECT_EQ(readAll(work("out/doc.txt")), "the document");
    EXPECT_FALSE(fileExists(work("out/doc.txt.tmp")));
    const auto& steps = record.progress["file-ok"];
    ASSERT_FALSE(steps.empty());
    // "the document" is 12 bytes long, so the last step has received all 12 of 12.
    EXPECT_EQ(steps.back()[1], 12);
    EXPECT_EQ(steps.back()[2], 12);

    const auto& failed = record.endings["file-404"][0];
    EXPECT_EQ(failed.kind, "error");
    EXPECT_EQ(failed.code, DownloadTask::ERROR_PLATFORM);
    // The transfer itself worked and only the status was bad, so the internal code stays 0; the
    // broken answers further down give a nonzero one.
    EXPECT_EQ(failed.internal, 0);
    EXPECT_EQ(failed.text, "Downloader: Failed to download " + url("/status/404") + " with status code (404)");
    EXPECT_FALSE(fileExists(work("missing.txt")));
    for (const auto& entry : record.endings) EXPECT_EQ(entry.second.size(), 1u) << entry.first;
}

TEST_F(DownloaderTest, DataTaskProgressReportsEqualFirstNumbers) {
    serve("blob", downloaderBlob(300000));
    Downloader downloader;
    DownloaderRecord record;
    record.attach(downloader);
    downloader.createDownloadDataTask(url("/files/blob"), "blob");
    ASSERT_TRUE(updaterPumpUntil([&] { return record.ended() == 1; }));
    ASSERT_FALSE(record.progress["blob"].empty());
    for (const auto& step : record.progress["blob"]) {
        EXPECT_EQ(step[0], step[1]);
        EXPECT_EQ(step[2], 300000);
    }
    EXPECT_EQ(record.endings["blob"][0].body.size(), 300000u);
}

TEST_F(DownloaderTest, CutShortIsAnErrorAndTheRestComesWithARange) {
    const std::string source = downloaderBlob(200000);
    serve("blob", source);
    {
        // The scope ends the first downloader before the second starts on the same destination,
        // leaving only blob.tmp to connect the two.
        Downloader downloader;
        DownloaderRecord record;
        record.attach(downloader);
        downloader.createDownloadFileTask(url("/cut/blob"), work("blob"), "cut");
        ASSERT_TRUE(updaterPumpUntil([&] { return record.ended() == 1; }));
        EXPECT_EQ(record.endings["cut"][0].kind, "error");
        EXPECT_EQ(record.endings["cut"][0].code, DownloadTask::ERROR_PLATFORM);
        EXPECT_FALSE(fileExists(work("blob")));
        // The /cut route ends the body halfway: of 200000 bytes the first 100000 stay in the
        // temporary file for the next task to build on.
        EXPECT_EQ(readAll(work("blob.tmp")), source.substr(0, 100000));
    }
    Downloader downloader;
    DownloaderRecord record;
    record.attach(downloader);
    downloader.createDownloadFileTask(url("/files/blob"), work("blob"), "rest");
    ASSERT_TRUE(updaterPumpUntil([&] { return record.ended() == 1; }));
    EXPECT_EQ(record.endings["rest"][0].kind, "file");
    EXPECT_EQ(readAll(work("blob")), source);
    EXPECT_FALSE(fileExists(work("blob.tmp")));
    // Counts requests that asked for a range. Matching contents alone would not tell a resumed
    // download from one that fetched everything again.
    EXPECT_EQ(stat("ranges"), 1);
    // Progress counts the resumed part: the total ends at the whole size.
    EXPECT_EQ(record.progress["rest"].back()[1], 200000);
}

TEST_F(DownloaderTest, ServerThatIgnoresOrRefusesTheRangeStartsTheFileOver) {
    const std::string source = downloaderBlob(50000);
    serve("blob", source);
    for (const std::string route : {"/norange/blob", "/refuse/blob"}) {
        // The leftover has nothing to do with the source, so keeping it in front of a full answer
        // would spoil the file. The comparison below passes only if the old bytes were dropped.
        writeAll(work("blob.tmp"), "stale bytes from another file");
        Downloader downloader;
        DownloaderRecord record;
        record.attach(downloader);
        downloader.createDownloadFileTask(url(route), work("blob"), "x");
        ASSERT_TRUE(updaterPumpUntil([&] { return record.ended() == 1; }));
        EXPECT_EQ(record.endings["x"][0].kind, "file") << route << record.endings["x"][0].text;
        EXPECT_EQ(readAll(work("blob")), source) << route;
        // Clears the result so that the second route cannot pass on the file the first one
        // produced.
        std::filesystem::remove(work("blob"));
    }
}

TEST_F(DownloaderTest, DestroyedMidTransferLeavesResumeDataAndNoCallback) {
    const std::string source = downloaderBlob(400000);
    serve("blob", source);
    // Declared outside the block so that it outlives the downloader: a callback arriving after the
    // destruction would still be recorded here and fail the check on ended().
    DownloaderRecord record;
    {
        Downloader downloader;
        record.attach(downloader);
        downloader.createDownloadFileTask(url("/halfstall/blob"), work("blob"), "stalled");
        // Waits until half of the 400000 bytes is reported, where the route stalls, so the
        // downloader is destroyed with a known amount received and the transfer still open.
        ASSERT_TRUE(updaterPumpUntil([&] {
            const auto& steps = record.progress["stalled"];
            return !steps.empty() && steps.back()[1] == 200000;
        }));
    }
    // Whatever was still queued for the main thread is dropped.
    for (int i = 0; i < 20; ++i) Director::getInstance()->getScheduler()->update(1.0f / 60);
    EXPECT_EQ(record.ended(), 0u);
    EXPECT_FALSE(fileExists(work("blob")));
    EXPECT_EQ(readAll(work("blob.tmp")).size(), 200000u);

    Downloader downloader;
    DownloaderRecord second;
    second.attach(downloader);
    downloader.createDownloadFileTask(url("/files/blob"), work("blob"), "resumed");
    ASSERT_TRUE(updaterPumpUntil([&] { return second.ended() == 1; }));
    EXPECT_EQ(second.endings["resumed"][0].kind, "file");
    EXPECT_EQ(readAll(work("blob")), source);
    EXPECT_EQ(stat("ranges"), 1);
}

TEST_F(DownloaderTest, StartLimitKeepsTasksWaitingAndStartsThemInCreationOrder) {
    for (int i = 0; i < 8; ++i) serve("f" + std::to_string(i), "file " + std::to_string(i));
    network::DownloaderHints hints;
    // With 8 tasks and a limit of 3, five have to wait at first.
    hints.countOfMaxProcessingTasks = 3;
    Downloader downloader(hints);
    DownloaderRecord record;
    record.attach(downloader);
    fetch("/reset");
    for (int i = 0; i < 8; ++i) {
        downloader.createDownloadDataTask(url("/hold/150/f" + std::to_string(i)), std::to_string(i));
    }
    ASSERT_TRUE(updaterPumpUntil([&] { return record.ended() == 8; }));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(record.endings[std::to_string(i)][0].body, "file " + std::to_string(i));
    // Never more than the limit open at the server.
    EXPECT_LE(stat("max"), 3);
    // The lower bound shows that tasks really overlapped; running them one at a time would satisfy
    // the upper bound as well.
    EXPECT_GE(stat("max"), 2);
    // The last two waited: they end after the first three.
    const auto position = [&](const std::string& id) {
        return std::find(record.order.begin(), record.order.end(), id) - record.order.begin();
    };
    // Compares only tasks far apart in creation order, because those running side by side may
    // finish in any order.
    EXPECT_GT(position("7"), position("0"));
    EXPECT_GT(position("6"), position("1"));
}

// The network tests' server answering badly: silent or stalled, reset or closed mid-body,
// headers past the transport's limit. Data and file tasks end with an error within the
// timeout, a file task leaves nothing at its destination, and the same downloader serves
// the next task.
TEST_F(DownloaderTest, BrokenAnswersEndTheTaskWithAnErrorAndTheNextTaskIsServed) {
    LocalServer broken(LocalServer::python("http_test_server.py"));
    ASSERT_NE(broken.port(), 0) << broken.output();
    const std::string base = "http://127.0.0.1:" + std::to_string(broken.port());
    network::DownloaderHints hints;
    // Short enough that the silent and stalled answers time out well inside the limit of 8 given
    // to the pump below.
    hints.timeoutInSeconds = 1;
    Downloader downloader(hints);
    DownloaderRecord record;
    record.attach(downloader);
    int next = 0;
    for (const std::string path :
         {"/fault/silent/10", "/stall", "/fault/drop/200000", "/fault/short/200000", "/fault/headers/400000"}) {
        downloader.createDownloadDataTask(base + path, "data" + path);
        downloader.createDownloadFileTask(base + path, work("broken"), "file" + path);
        // Uses count() because operator[] would insert an empty list for a missing identifier, and
        // a later count() would then take the task as ended.
        ASSERT_TRUE(updaterPumpUntil([&] { return record.endings.count("data" + path) && record.endings.count("file" + path); }, 8))
            << path;
        for (const std::string kind : {"data", "file"}) {
            const auto& ending = record.endings[kind + path].at(0);
            EXPECT_EQ(ending.kind, "error") << kind << path;
            EXPECT_EQ(ending.code, DownloadTask::ERROR_PLATFORM) << kind << path;
            EXPECT_NE(ending.internal, 0) << kind << path;
            EXPECT_FALSE(ending.text.empty()) << kind << path;
        }
        EXPECT_FALSE(fileExists(work("broken"))) << path;

        // A fresh identifier each round, since the record spans all the paths and an old one would
        // satisfy the wait at once.
        const std::string id = "next" + std::to_string(++next);
        downloader.createDownloadDataTask(base + "/bytes/1000", id);
        ASSERT_TRUE(updaterPumpUntil([&] { return record.endings.count(id) != 0; })) << path;
        EXPECT_EQ(record.endings[id][0].kind, "data") << path;
        EXPECT_EQ(record.endings[id][0].body.size(), 1000u) << path;
    }
}

// More body than announced: the task holds the announced bytes.
TEST_F(DownloaderTest, ABodyLongerThanAnnouncedEndsAtItsLength) {
    LocalServer longer(LocalServer::python("http_test_server.py"));
    ASSERT_NE(longer.port(), 0) << longer.output();
    const std::string path = "http://127.0.0.1:" + std::to_string(longer.port()) + "/fault/long/1000";
    Downloader downloader;
    DownloaderRecord record;
    record.attach(downloader);
    downloader.createDownloadDataTask(path, "data");
    downloader.createDownloadFileTask(path, work("longer"), "file");
    ASSERT_TRUE(updaterPumpUntil([&] { return record.ended() == 2; }));
    // Comparing the whole string checks length and contents together: exactly 1000 bytes, with
    // none of the surplus.
    EXPECT_EQ(record.endings["data"][0].body, std::string(1000, 'f'));
    EXPECT_EQ(record.endings["file"][0].kind, "file") << record.endings["file"][0].text;
    EXPECT_EQ(readAll(work("longer")), std::string(1000, 'f'));
}

TEST_F(DownloaderTest, RelativeStoragePathLandsInDocuments) {
    serve("doc.txt", "relative");
    // The process id keeps test runs that share one documents directory from writing to the same
    // file.
    const std::string name = "ts-downloader-relative-" + std::to_string(getpid()) + ".txt";
    Downloader downloader;
    DownloaderRecord record;
    record.attach(downloader);
    downloader.createDownloadFileTask(url("/files/doc.txt"), name, "rel");
    ASSERT_TRUE(updaterPumpUntil([&] { return record.ended() == 1; }));
    const std::string landed = host::getDocumentsDirectory() + "/" + name;
    EXPECT_EQ(readAll(landed), "relative");
    // The file was placed in the documents directory, not under work(), so the test removes it
    // itself.
    std::filesystem::remove(landed);
}

} // namespace
} // namespace testing
} // namespace tessera
