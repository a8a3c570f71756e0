/*
 * Runs TextureCache against small image files in a fixture directory, covering keys, reference
 * counts, removal, renaming, reloading and loading on a background thread. A synchronous load
 * returns its texture at once and stores it under the file's full path. An asynchronous request is
 * queued for the loading thread, and a step of the Director's scheduler on the main thread then
 * delivers the texture to the callback. Tests of that route must therefore keep stepping the
 * scheduler, which the fixture's pumpUntil does. Each test gets a new cache, while the search
 * paths and the configuration are shared and have to be put back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "UnloadableImage.h"
#include "support/GLTestContext.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSTextureCache.h"

using tessera::Configuration;
using tessera::Director;
using tessera::FileUtils;
using tessera::GLProgramCache;
using tessera::Image;
using tessera::Rect;
using tessera::Texture2D;
using tessera::TextureCache;

namespace {

// Used without a trailing slash: the tests build full keys as kFixtures + "/red4.png".
const std::string kFixtures = TESSERA_TEST_FIXTURES;

class TextureCacheTest : public tessera::testing::GLTestContext {
protected:
    // The base class goes first, because querying the GPU needs a current GL context. The search
    // paths are saved before the fixture directory is added, so TearDown can restore the exact
    // list.
    void SetUp() override {
        GLTestContext::SetUp();
        tessera::Configuration::getInstance()->gatherGPUInfo();
        _savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(kFixtures, true);
        _cache = new TextureCache();
    }

    // The loading thread is stopped and the cache released while the GL context still exists,
    // since the cached textures own GL names. The null check serves the test that releases the
    // cache itself.
    void TearDown() override {
        if (_cache != nullptr) {
            _cache->waitForQuit();
            _cache->release();
        }
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
        GLTestContext::TearDown();
        GLProgramCache::destroyInstance();
    }

    // Steps the main loop's scheduler until `done` holds or five seconds pass; the
    // loading thread works meanwhile.
    template <class Pred>
    bool pumpUntil(Pred done) {
        // The steady clock keeps the limit independent of changes to the system time. The
        // condition is tested before the deadline, so one that already holds returns true without
        // a scheduler step.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Finished loads are handed over inside this call, so callbacks run on the thread that
            // calls pumpUntil.
            Director::getInstance()->getScheduler()->update(1.0f / 60);
            std::this_thread::yield();
        }
        return true;
    }

    // Owned by the fixture through the reference from new; a test that releases it must set it to
    // null.
    TextureCache* _cache = nullptr;
    std::vector<std::string> _savedPaths;
};

TEST_F(TextureCacheTest, AddImageCachesByFullPath) {
    Texture2D* texture = _cache->addImage("red4.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 1u);  // the cache's own
    EXPECT_EQ(texture->getPixelsWide(), 4);
    // The same file by relative name and by full path has to give one texture, not two.
    EXPECT_EQ(_cache->addImage(kFixtures + "/red4.png"), texture);
    EXPECT_EQ(_cache->getTextureForKey(kFixtures + "/red4.png"), texture);
    // A relative name finds the entry under its full path.
    EXPECT_EQ(_cache->getTextureForKey("red4.png"), texture);
    EXPECT_EQ(_cache->getTextureFilePath(texture), kFixtures + "/red4.png");
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(TextureCacheTest, MissingAndBrokenFilesGiveNull) {
    // A missing file, an undecodable one and an empty name each give null and leave no entry
    // behind, as the count of 0 shows.
    EXPECT_EQ(_cache->addImage("nowhere.png"), nullptr);
    EXPECT_EQ(_cache->addImage("broken.png"), nullptr);
    EXPECT_EQ(_cache->addImage(""), nullptr);
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 0>");
    Texture2D* uncached = new Texture2D();
    // Looking up the path of a texture the cache does not hold gives an empty string.
    EXPECT_EQ(_cache->getTextureFilePath(uncached), "");
    uncached->release();
}

TEST_F(TextureCacheTest, NinePatchFileGetsItsInsets) {
    Texture2D* texture = _cache->addImage("button.9.png");
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->isContain9PatchInfo());
    // The insets start at (3, 2) and measure 4 by 4. No sprite frame is involved, hence the null.
    EXPECT_TRUE(texture->getSpriteFrameCapInset(nullptr).equals(Rect(3, 2, 4, 4)));
    EXPECT_FALSE(_cache->addImage("red4.png")->isContain9PatchInfo());
}

TEST_F(TextureCacheTest, AddImageFromAnImageKeepsTheExactKey) {
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile("green4.png"));
    // The key is taken as it stands and is not resolved to a path, so it need not name a file.
    Texture2D* texture = _cache->addImage(image, "my key");
    image->release();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(_cache->getTextureForKey("my key"), texture);
    EXPECT_EQ(texture->getReferenceCount(), 2u);  // the cache's and the pool's
    // Draining the pool drops its reference, and the cache's own must be enough to keep the
    // texture alive.
    drainPool();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
}

TEST_F(TextureCacheTest, AnImageWhoseUploadFailsIsNotCached) {
    // A PVRTC image kept compressed (the device claims the format) that the software GL
    // cannot take: no texture, and nothing kept under the key.
    const bool supported = Configuration::getInstance()->supportsPVRTC();
    // The configuration is shared by all tests, so the old value is put back at the end. The claim
    // has to be in place before the image is made, or its data would not stay compressed.
    Configuration::getInstance()->setSupportsPVRTC(true);
    Image* image = tessera::testing::newUnloadablePvrtcImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(_cache->addImage(image, "unloadable"), nullptr);
    EXPECT_EQ(_cache->getTextureForKey("unloadable"), nullptr);
    image->release();
    Configuration::getInstance()->setSupportsPVRTC(supported);
}

TEST_F(TextureCacheTest, Removal) {
    Texture2D* kept = _cache->addImage("red4.png");
    Texture2D* dropped = _cache->addImage("green4.png");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    kept->retain();  // as a sprite would
    // Drops the textures that nobody but the cache holds: green4 has a count of 1 and goes, while
    // red4 has 2 and stays.
    _cache->removeUnusedTextures();
    EXPECT_EQ(_cache->getTextureForKey("red4.png"), kept);
    EXPECT_EQ(_cache->getTextureForKey("green4.png"), nullptr);

    // Null is accepted and does nothing.
    _cache->removeTexture(nullptr);
    _cache->removeTexture(kept);
    EXPECT_EQ(_cache->getTextureForKey("red4.png"), nullptr);
    // Removal gives up only the cache's reference, 2 to 1, so a texture still in use outlives its
    // entry.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();

    ASSERT_NE(_cache->addImage("red4.png"), nullptr);
    _cache->removeTextureForKey("red4.png");  // relative key, found by full path
    EXPECT_EQ(_cache->getTextureForKey("red4.png"), nullptr);

    ASSERT_NE(_cache->addImage("red4.png"), nullptr);
    ASSERT_NE(_cache->addImage("green4.png"), nullptr);
    _cache->removeAllTextures();
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, RenameAndReload) {
    Texture2D* texture = _cache->addImage("red4.png");
    ASSERT_NE(texture, nullptr);
    // A file that cannot be decoded changes nothing.
    _cache->renameTextureWithKey("red4.png", "broken.png");
    // The old entry must still be there, so the new file has to be decoded before the old key is
    // given up.
    EXPECT_EQ(_cache->getTextureForKey("red4.png"), texture);
    EXPECT_EQ(_cache->getTextureForKey("broken.png"), nullptr);

    // The texture object stays and takes on the new file's content: same pointer, width 4 becoming
    // 8, still one reference.
    _cache->renameTextureWithKey("red4.png", "blue8a.png");
    EXPECT_EQ(_cache->getTextureForKey("red4.png"), nullptr);
    EXPECT_EQ(_cache->getTextureForKey("blue8a.png"), texture);
    EXPECT_EQ(texture->getPixelsWide(), 8);
    EXPECT_EQ(texture->getReferenceCount(), 1u);

    // Onto a key already taken: the texture keeps its entry rather than being lost.
    Texture2D* other = _cache->addImage("green4.png");
    _cache->renameTextureWithKey("blue8a.png", "green4.png");
    EXPECT_EQ(_cache->getTextureForKey("green4.png"), other);
    EXPECT_EQ(_cache->getTextureForKey("blue8a.png"), texture);

    // Reloading replaces the GL name inside the same object. Holders of the pointer need no
    // update, but a GL name copied earlier is out of date.
    const GLuint before = texture->getName();
    EXPECT_TRUE(_cache->reloadTexture("blue8a.png"));
    EXPECT_NE(texture->getName(), before);
    EXPECT_EQ(_cache->getTextureForKey("blue8a.png"), texture);
    EXPECT_TRUE(_cache->reloadTexture("button.9.png"));  // not cached: added
    EXPECT_NE(_cache->getTextureForKey("button.9.png"), nullptr);
    EXPECT_FALSE(_cache->reloadTexture("nowhere.png"));
}

TEST_F(TextureCacheTest, CachedTextureInfo) {
    Texture2D* texture = _cache->addImage("blue8a.png");
    ASSERT_NE(texture, nullptr);
    // The size is 8 x 8 x 32 / 8 = 256 bytes, which whole kilobytes round down to 0. The id is
    // read from the texture because GL hands it out at run time.
    const std::string expected = "\"" + kFixtures + "/blue8a.png\" rc=1 id=" + std::to_string(texture->getName()) +
                                 " 8 x 8 @ 32 bpp => 0 KB\n"
                                 "TextureCache dumpDebugInfo: 1 textures, for 0 KB (0.00 MB)\n";
    EXPECT_EQ(_cache->getCachedTextureInfo(), expected);
}

TEST_F(TextureCacheTest, AsyncAnswersAtOnceForCachedAndMissingFiles) {
    Texture2D* cached = _cache->addImage("red4.png");
    std::vector<Texture2D*> got;
    // For a cached texture the callback runs inside addImageAsync itself, so the result is there
    // without a scheduler step.
    _cache->addImageAsync("red4.png", [&](Texture2D* t) { got.push_back(t); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], cached);

    _cache->addImageAsync("nowhere.png", [&](Texture2D* t) { got.push_back(t); });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], nullptr);
    // Requests answered on the spot leave nothing outstanding.
    EXPECT_EQ(_cache->getAsyncRefCount(), 0);
}

TEST_F(TextureCacheTest, AsyncDeliversInRequestOrderOnTheMainThread) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> order;
    std::vector<Texture2D*> textures;
    bool offMainThread = false;
    // The tag is captured by value because it is a parameter of the outer lambda and ends with
    // that call; the rest are locals of the test and can be held by reference.
    auto callback = [&](const char* tag) {
        return [&, tag](Texture2D* t) {
            offMainThread |= std::this_thread::get_id() != mainThread;
            order.push_back(tag);
            textures.push_back(t);
        };
    };
    _cache->addImageAsync("red4.png", callback("red"));
    _cache->addImageAsync("broken.png", callback("broken"));
    _cache->addImageAsync("blue8a.png", callback("blue"));
    _cache->addImageAsync("red4.png", callback("red again"));
    // Nothing may be delivered before the scheduler steps. All four requests count as outstanding,
    // including the repeated red4, which is not cached yet when it is asked for again.
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(_cache->getAsyncRefCount(), 4);

    ASSERT_TRUE(pumpUntil([&] { return order.size() == 4; }));
    EXPECT_FALSE(offMainThread);
    // The broken file keeps its place in the order and is answered with null, so a failure does
    // not hold up the requests behind it.
    EXPECT_EQ(order, (std::vector<std::string>{"red", "broken", "blue", "red again"}));
    ASSERT_NE(textures[0], nullptr);
    EXPECT_EQ(textures[1], nullptr);
    ASSERT_NE(textures[2], nullptr);
    EXPECT_EQ(textures[2]->getPixelsWide(), 8);
    // Loaded twice, cached once.
    EXPECT_EQ(textures[3], textures[0]);
    EXPECT_EQ(_cache->getTextureForKey("red4.png"), textures[0]);
    EXPECT_EQ(_cache->getAsyncRefCount(), 0);
    drainPool();
    // A single reference shows that the second load of red4 left none of its own behind.
    EXPECT_EQ(textures[0]->getReferenceCount(), 1u);
}

TEST_F(TextureCacheTest, UnboundRequestStillCachesItsTexture) {
    int calls = 0;
    _cache->addImageAsync("green4.png", [&](Texture2D*) { ++calls; });
    _cache->addImageAsync("blue8a.png", [&](Texture2D*) { ++calls; });
    _cache->addImageAsync("red4.png", [&](Texture2D*) { ++calls; });
    // Unbinding drops the callback but not the request; a name nobody asked for is ignored.
    _cache->unbindImageAsync("green4.png");
    _cache->unbindImageAsync("nowhere.png");
    // Waits on the outstanding count, because an unbound request makes no call that could be
    // waited for. The two calls are those for blue8a and red4.
    ASSERT_TRUE(pumpUntil([&] { return _cache->getAsyncRefCount() == 0; }));
    EXPECT_EQ(calls, 2);
    EXPECT_NE(_cache->getTextureForKey("green4.png"), nullptr);

    // Without emptying the cache, both requests below would be answered at once, before
    // unbindAllImageAsync could drop their callbacks.
    _cache->removeAllTextures();
    _cache->addImageAsync("green4.png", [&](Texture2D*) { ++calls; });
    _cache->addImageAsync("red4.png", [&](Texture2D*) { ++calls; });
    _cache->unbindAllImageAsync();
    ASSERT_TRUE(pumpUntil([&] { return _cache->getAsyncRefCount() == 0; }));
    EXPECT_EQ(calls, 2);
    EXPECT_NE(_cache->getTextureForKey("red4.png"), nullptr);
}

TEST_F(TextureCacheTest, AsyncAfterTheThreadQuitIsStillAnswered) {
    Texture2D* first = nullptr;
    _cache->addImageAsync("red4.png", [&](Texture2D* t) { first = t; });
    // Waiting for the first texture makes sure that the loading thread has already done work
    // before it is told to quit.
    ASSERT_TRUE(pumpUntil([&] { return first != nullptr; }));
    _cache->waitForQuit();

    Texture2D* second = nullptr;
    _cache->addImageAsync("green4.png", [&](Texture2D* t) { second = t; });
    ASSERT_TRUE(pumpUntil([&] { return second != nullptr; }));
    EXPECT_EQ(second->getPixelsWide(), 4);
}

TEST_F(TextureCacheTest, RequestsPendingWhenTheThreadQuitAreStillAnswered) {
    std::vector<Texture2D*> got;
    for (const char* name : {"red4.png", "green4.png", "blue8a.png", "button.9.png"}) {
        _cache->addImageAsync(name, [&](Texture2D* t) { got.push_back(t); });
    }
    // Quit at once: whatever the thread did not take is decoded by the pickup.
    _cache->waitForQuit();
    // How many files the thread decodes before it quits varies from run to run, so the checks hold
    // for any split.
    ASSERT_TRUE(pumpUntil([&] { return got.size() == 4; }));
    for (Texture2D* t : got) EXPECT_NE(t, nullptr);
    // The fourth answer is for the fourth request, so order is kept even when the work was
    // divided. The nine-patch data must be there whichever side decoded the file.
    EXPECT_EQ(got[3], _cache->getTextureForKey("button.9.png"));
    EXPECT_TRUE(got[3]->isContain9PatchInfo());
}

TEST_F(TextureCacheTest, ReleasedWithoutWaitForQuitStopsItsThread) {
    bool called = false;
    _cache->addImageAsync("red4.png", [&](Texture2D*) { called = true; });
    // The pickup is unscheduled with the cache, so stepping afterwards is safe.
    _cache->release();
    // Tells TearDown that the cache is already gone.
    _cache = nullptr;
    Director::getInstance()->getScheduler()->update(1.0f / 60);
    // The pending callback is dropped with the cache and not called late.
    EXPECT_FALSE(called);
}

} // namespace
