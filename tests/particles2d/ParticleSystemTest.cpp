// The emitter's model: its particle arrays, the property-list keys, texture resolution
// (files, embedded images, names that leave the resource directories) and blending.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/director/TSDirector.h"
#include "tessera/particles2d/TSParticleBatchNode.h"
#include "tessera/particles2d/TSParticleImageData.h"
#include "tessera/particles2d/TSParticleSystem.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"

namespace tessera {
namespace testing {
namespace {

// The pairs differ by one factor at a time: kAdditive and kStraight share the source,
// kPremultiplied and kStraight share the destination. So a straight texture that turns
// kPremultiplied into kStraight changes the source factor alone. 0x0302 is 770 in decimal, the
// source value the editor list test looks for.
constexpr BlendFunc kAdditive{0x0302, 1};
constexpr BlendFunc kPremultiplied{1, 0x0303};
constexpr BlendFunc kStraight{0x0302, 0x0303};

// --- ParticleData -----------------------------------------------------------------------------------

TEST(ParticleDataTest, TwentySixArraysThatCopyTogether) {
    ParticleData data;
    EXPECT_EQ(data.getMaxCount(), 0u);
    ASSERT_TRUE(data.init(3));
    EXPECT_EQ(data.getMaxCount(), 3u);
    // The pointers are collected after init(3), which allocates the arrays, and each is good for
    // indices 0 to 2. They stay usable across copyParticle, which changes values and not
    // addresses, but not past release, so the checks after that read the members of data again.
    std::vector<float*> floats = {
        data.posx, data.posy, data.startPosX, data.startPosY, data.colorR, data.colorG, data.colorB,
        data.colorA, data.deltaColorR, data.deltaColorG, data.deltaColorB, data.deltaColorA, data.size,
        data.deltaSize, data.rotation, data.deltaRotation, data.timeToLive, data.gravity.dirX, data.gravity.dirY,
        data.gravity.radialAccel, data.gravity.tangentialAccel, data.radial.angle, data.radial.angularSpeed,
        data.radial.radius, data.radial.deltaRadius};
    ASSERT_EQ(floats.size(), 25u);
    // Distinct arrays that do not overlap: writing each particle of each array leaves
    // every other value alone.
    std::set<const void*> starts;
    for (size_t a = 0; a < floats.size(); ++a) {
        starts.insert(floats[a]);
        // With three particles, a * 10 + i is unique across all arrays: array 4 holds 40, 41 and
        // 42. All arrays are written before any is read back, so an overlap would show as a value
        // overwritten by a later array.
        for (int i = 0; i < 3; ++i) floats[a][i] = static_cast<float>(a * 10 + i);
    }
    // This is the one array that does not hold floats, so it stays out of the vector. Its values
    // start at 1000, well above the largest float written, 242.
    for (int i = 0; i < 3; ++i) data.atlasIndex[i] = 1000u + static_cast<unsigned>(i);
    starts.insert(data.atlasIndex);
    // The set drops equal addresses, so 25 float arrays and the atlas indices must give 26
    // entries. A new array in ParticleData has to be added to the vector, and both counts raised.
    EXPECT_EQ(starts.size(), 26u);
    for (size_t a = 0; a < floats.size(); ++a) {
        // An ASSERT, because the copy checks below rely on these exact values.
        for (int i = 0; i < 3; ++i) ASSERT_EQ(floats[a][i], static_cast<float>(a * 10 + i)) << "array " << a;
    }

    // The first argument is the destination and the second the source. Array 4 goes from 40, 41,
    // 42 to 42, 41, 42: particle 0 takes the value of particle 2, and particle 1 must stay as it
    // was.
    data.copyParticle(0, 2);
    for (size_t a = 0; a < floats.size(); ++a) {
        EXPECT_EQ(floats[a][0], static_cast<float>(a * 10 + 2)) << "array " << a;
        EXPECT_EQ(floats[a][1], static_cast<float>(a * 10 + 1)) << "array " << a;
    }
    EXPECT_EQ(data.atlasIndex[0], 1002u);

    data.release();
    EXPECT_EQ(data.getMaxCount(), 0u);
    // Release has to clear the pointers as well as the count. The samples are the first float
    // array, the integer array and one inside the nested radial group.
    EXPECT_EQ(data.posx, nullptr);
    EXPECT_EQ(data.atlasIndex, nullptr);
    EXPECT_EQ(data.radial.deltaRadius, nullptr);
    // This runs on the object just released, so it also shows that init may be called again after
    // release.
    EXPECT_TRUE(data.init(0)) << "no capacity is no failure";
    EXPECT_FALSE(data.init(-1));
}

TEST(ParticleDataTest, SwapExchangesTheArrays) {
    ParticleData small;
    ParticleData large;
    ASSERT_TRUE(small.init(1));
    ASSERT_TRUE(large.init(5));
    // The address is taken before the swap, so finding it in the other object proves that the
    // buffers change owner and no elements are copied. Here size is the array of particle sizes;
    // the capacity is getMaxCount, and it moves along with the arrays.
    float* largeSizes = large.size;
    small.swap(large);
    EXPECT_EQ(small.getMaxCount(), 5u);
    EXPECT_EQ(small.size, largeSizes);
    EXPECT_EQ(large.getMaxCount(), 1u);
}

// --- defaults and creation --------------------------------------------------------------------------

TEST(ParticleSystemTest, DefaultsAfterCreation) {
    // This test has no SceneFrame around it, so it opens a pool of its own before the first create
    // call. The emitters below are held by raw pointers that nothing here deletes.
    AutoreleasePool pool("particle defaults");
    ParticleSystem* emitter = ParticleSystem::createWithTotalParticles(12);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->getTotalParticles(), 12);
    EXPECT_EQ(emitter->getAllocatedParticles(), 12);
    EXPECT_EQ(emitter->getParticleCount(), 0);
    EXPECT_TRUE(emitter->isActive());
    EXPECT_FALSE(emitter->isAutoRemoveOnFinish());
    EXPECT_EQ(emitter->getBlendFunc(), kPremultiplied);
    EXPECT_EQ(emitter->getPositionType(), ParticleSystem::PositionType::FREE);
    EXPECT_EQ(emitter->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(emitter->getTexture(), nullptr);
    EXPECT_EQ(emitter->getYCoordFlipped(), 1);
    EXPECT_FALSE(emitter->isOpacityModifyRGB());
    EXPECT_EQ(emitter->getDescription(), "<ParticleSystem | Tag = -1, Total Particles = 12>");

    // Zero is a valid request and still yields an emitter, while a negative count yields null, as
    // ParticleData::init(-1) yields false. Calling init() without a count then sets the capacity
    // to 150.
    ParticleSystem* plain = ParticleSystem::createWithTotalParticles(0);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->init());
    EXPECT_EQ(plain->getTotalParticles(), 150);
    EXPECT_EQ(ParticleSystem::createWithTotalParticles(-4), nullptr);
}

// --- property lists ---------------------------------------------------------------------------------

class ParticleListTest : public SceneFrame {
protected:
    void TearDown() override {
        // Undone in the reverse order of SetUp: the search paths are restored before the base
        // class takes its own state down.
        _fixtures.reset();
        SceneFrame::TearDown();
    }
    void SetUp() override {
        SceneFrame::SetUp();
        // Created after the base SetUp, because the constructor saves the search paths as they are
        // at that moment and the destructor puts those back.
        _fixtures.reset(new ParticleFixturePath());
    }

    // Held by pointer so that its lifetime runs from SetUp to TearDown and not from the
    // constructor to the destructor of the test object.
    std::unique_ptr<ParticleFixturePath> _fixtures;
};

TEST_F(ParticleListTest, GravityListSetsEveryKey) {
    ParticleSystemQuad* emitter = ParticleSystemQuad::create("gravity.plist");
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->getResourceFile(), particleFixture("gravity.plist"));
    EXPECT_EQ(emitter->getConfigName(), "");
    EXPECT_EQ(emitter->getTotalParticles(), 40);
    EXPECT_EQ(emitter->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    // One row for each float key. All rows go through the same assertion, so the text in what is
    // the only thing that tells which key failed.
    struct Expected {
        const char* what;
        float actual;
        float expected;
    };
    EXPECT_EQ(emitter->getStartColor(), Color4F(0.9f, 0.5f, 0.1f, 1));
    EXPECT_EQ(emitter->getStartColorVar(), Color4F(0.05f, 0.1f, 0.05f, 0));
    EXPECT_EQ(emitter->getEndColor(), Color4F(0.2f, 0.1f, 0, 0));
    EXPECT_EQ(emitter->getEndColorVar(), Color4F(0.05f, 0.05f, 0, 0));
    // The getters run while the list is built, before the first comparison, so every row describes
    // the same state of the emitter.
    for (const Expected& e : {
             Expected{"duration", emitter->getDuration(), 2.5f},
             Expected{"angle", emitter->getAngle(), 80},
             Expected{"angle variance", emitter->getAngleVar(), 12},
             Expected{"start size", emitter->getStartSize(), 14},
             Expected{"start size variance", emitter->getStartSizeVar(), 3},
             Expected{"end size", emitter->getEndSize(), 4},
             Expected{"end size variance", emitter->getEndSizeVar(), 1.5f},
             Expected{"position variance x", emitter->getPosVar().x, 7},
             Expected{"position variance y", emitter->getPosVar().y, 3},
             Expected{"start spin", emitter->getStartSpin(), 10},
             Expected{"start spin variance", emitter->getStartSpinVar(), 5},
             Expected{"end spin", emitter->getEndSpin(), 190},
             Expected{"end spin variance", emitter->getEndSpinVar(), 20},
             Expected{"gravity x", emitter->getGravity().x, 3},
             Expected{"gravity y", emitter->getGravity().y, -40},
             Expected{"speed", emitter->getSpeed(), 55},
             Expected{"speed variance", emitter->getSpeedVar(), 9},
             Expected{"radial", emitter->getRadialAccel(), -6},
             Expected{"radial variance", emitter->getRadialAccelVar(), 2},
             Expected{"tangential", emitter->getTangentialAccel(), 4},
             Expected{"tangential variance", emitter->getTangentialAccelVar(), 1},
             Expected{"life", emitter->getLife(), 2},
             Expected{"life variance", emitter->getLifeVar(), 0.5f},
             Expected{"emission rate", emitter->getEmissionRate(), 20},
         }) {
        EXPECT_FLOAT_EQ(e.actual, e.expected) << e.what;
    }
    EXPECT_FALSE(emitter->getRotationIsDir());
    EXPECT_EQ(emitter->getYCoordFlipped(), -1);
    // The source position places the node; the field itself stays at the origin.
    EXPECT_EQ(emitter->getPosition(), Vec2(120, 90));
    EXPECT_EQ(emitter->getSourcePosition(), Vec2::ZERO);
    // Additive, as the list says; the texture beside the list has its alpha premultiplied.
    EXPECT_EQ(emitter->getBlendFunc(), kAdditive);
    ASSERT_NE(emitter->getTexture(), nullptr);
    // The widths tell which image was loaded: 8 is the spark.png beside the list, 16 an embedded
    // image, 4 the one in effects/ and 2 the one in images/. Keep them distinct when fixtures
    // change, or these tests can no longer tell the sources apart.
    EXPECT_EQ(emitter->getTexture()->getPixelsWide(), 8);
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureFilePath(emitter->getTexture()),
              particleFixture("spark.png"));
}

TEST_F(ParticleListTest, EditorListReadsWholeRadiiAndUnsignedFactors) {
    ParticleSystemQuad* emitter = ParticleSystemQuad::create("radius.plist");
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->getConfigName(), "swirl");
    EXPECT_EQ(emitter->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    // With a configName present the fraction is cut off and not rounded: the list holds 12.7, 3.9
    // and 30.6, as the next test reads them, and they arrive here as 12, 3 and 30. Rounding would
    // give 13, 4 and 31.
    EXPECT_EQ(emitter->getStartRadius(), 12.0f);
    EXPECT_EQ(emitter->getStartRadiusVar(), 2.0f);
    EXPECT_EQ(emitter->getEndRadius(), 3.0f);
    EXPECT_EQ(emitter->getEndRadiusVar(), 0.0f) << "no minRadiusVariance";
    EXPECT_EQ(emitter->getRotatePerSecond(), 30.0f);
    EXPECT_EQ(emitter->getRotatePerSecondVar(), 5.0f);
    EXPECT_EQ(emitter->getBlendFunc().src, 770u) << "a real source factor";
    EXPECT_EQ(emitter->getYCoordFlipped(), 1) << "no yCoordFlipped";
    // missing.png is nowhere: the zlib-wrapped image inside the list is used.
    ASSERT_NE(emitter->getTexture(), nullptr);
    EXPECT_EQ(emitter->getTexture()->getPixelsWide(), 16);
}

TEST_F(ParticleListTest, WithoutConfigNameRadiiStayReal) {
    ValueMap list = FileUtils::getInstance()->getValueMapFromFile("radius.plist");
    // The same list as in the previous test, so the missing configName alone accounts for the
    // fractions that now survive. The map is a local value, and the edits do not reach the fixture
    // on disk.
    list.erase("configName");
    list["textureImageData"] = Value("");
    ParticleSystemQuad* emitter = ParticleSystemQuad::create(list);
    ASSERT_NE(emitter, nullptr);
    EXPECT_FLOAT_EQ(emitter->getStartRadius(), 12.7f);
    EXPECT_FLOAT_EQ(emitter->getEndRadius(), 3.9f);
    EXPECT_FLOAT_EQ(emitter->getRotatePerSecond(), 30.6f);
    EXPECT_EQ(emitter->getTexture(), nullptr) << "empty embedded data: no texture, no failure";
}

TEST_F(ParticleListTest, UnknownEmitterTypeFails) {
    ValueMap list = FileUtils::getInstance()->getValueMapFromFile("gravity.plist");
    // Neither gravity nor radius mode. The factory turns the failed initialisation into null,
    // which leaves no emitter to inspect; that is why the second half calls initWithDictionary on
    // an existing one.
    list["emitterType"] = Value(2);
    EXPECT_EQ(ParticleSystemQuad::create(list), nullptr);

    ParticleSystemQuad* emitter = ParticleSystemQuad::create();
    EXPECT_FALSE(emitter->initWithDictionary(list));
    // A failed call is not rolled back: the angle and the particle count already come from the
    // list. A caller that gets false must not take the emitter for unchanged.
    EXPECT_FLOAT_EQ(emitter->getAngle(), 80) << "keys read before the type stay set";
    EXPECT_EQ(emitter->getTotalParticles(), 40);
}

TEST_F(ParticleListTest, MissingListGivesAnEmitterThatNeverEmits) {
    ParticleSystem* emitter = ParticleSystem::create("no-such-list.plist");
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->getTotalParticles(), 0);
    EXPECT_EQ(emitter->getTexture(), nullptr);
    // Five steps of 0.5 s give 2.5 s of emitter time. With a capacity of 0 no particle may be born
    // in any of them.
    for (int i = 0; i < 5; ++i) emitter->update(0.5f);
    EXPECT_EQ(emitter->getParticleCount(), 0);
}

TEST_F(ParticleListTest, EmbeddedImagesInflateFromGzipAndZlibAndAreShared) {
    ParticleSystemQuad* gzipped = ParticleSystemQuad::create("embedded-gzip.plist");
    ASSERT_NE(gzipped, nullptr);
    ASSERT_NE(gzipped->getTexture(), nullptr);
    EXPECT_EQ(gzipped->getTexture()->getPixelsWide(), 16);
    ParticleSystemQuad* again = ParticleSystemQuad::create("embedded-gzip.plist");
    // Comparing pointers proves that the second emitter reuses the texture of the first. The list
    // from the other file must get its own, although both images are 16 wide, so a match on size
    // alone would not do.
    EXPECT_EQ(again->getTexture(), gzipped->getTexture()) << "one texture per list and name";
    ParticleSystemQuad* zlibbed = ParticleSystemQuad::create("radius.plist");
    ASSERT_NE(zlibbed->getTexture(), nullptr);
    EXPECT_NE(zlibbed->getTexture(), gzipped->getTexture());
}

TEST_F(ParticleListTest, EmbeddedDataThatDoesNotDecodeFailsTheList) {
    struct Case {
        const char* list;
        const char* logged;
    };
    // Each list breaks at a different stage: decoding the text, recognising the stream, reading
    // the inflated bytes as an image, and inflating to data that is itself compressed. The
    // expected message shows that the right stage refused it, since the result is null for all
    // four.
    for (const Case& c : {Case{"embedded-bad-base64.plist", "not base64"},
                          Case{"embedded-not-compressed.plist", "not a zlib or gzip stream"},
                          Case{"embedded-not-an-image.plist", "does not decode"},
                          Case{"embedded-compressed-twice.plist", "compressed twice"}}) {
        SCOPED_TRACE(c.list);
        // A new capture for each round, so that a message logged for an earlier list cannot
        // satisfy a later one.
        LogCapture log;
        EXPECT_EQ(ParticleSystemQuad::create(c.list), nullptr);
        EXPECT_TRUE(log.contains(c.logged));
    }
}

TEST_F(ParticleListTest, TextureNamesFollowTheListsDirectory) {
    // images/spark.png read from effects/fire.plist is effects/spark.png (4 x 4); read
    // from fire.plist it stays images/spark.png (2 x 2).
    ParticleSystemQuad* nested = ParticleSystemQuad::create("effects/fire.plist");
    ASSERT_NE(nested, nullptr);
    ASSERT_NE(nested->getTexture(), nullptr);
    EXPECT_EQ(nested->getTexture()->getPixelsWide(), 4);
    // Both lists are loaded in one test on purpose: the different widths also show that the
    // texture found for the first is not handed to the second under the same written name.
    ParticleSystemQuad* top = ParticleSystemQuad::create("fire.plist");
    ASSERT_NE(top->getTexture(), nullptr);
    EXPECT_EQ(top->getTexture()->getPixelsWide(), 2);
}

// A data file may be replaced by a hot update: its texture name must not reach files
// outside the directories the game looks in.
TEST_F(ParticleListTest, NamesThatLeaveTheResourceDirectoriesAreRefused) {
    // The extra path needs no cleanup here, because the fixture object puts back the search paths
    // it saved in SetUp.
    FileUtils::getInstance()->addSearchPath(particleFixture("inner/"), true);
    {
        // "../spark.png" exists from inner/, but only by climbing out: the image inside
        // the list is used instead.
        LogCapture log;
        ParticleSystemQuad* climbing = ParticleSystemQuad::create("climbing.plist");
        ASSERT_NE(climbing, nullptr);
        ASSERT_NE(climbing->getTexture(), nullptr);
        EXPECT_EQ(climbing->getTexture()->getPixelsWide(), 16);
        EXPECT_TRUE(log.contains("leaves the resource directories"));
    }
    ValueMap list = FileUtils::getInstance()->getValueMapFromFile("gravity.plist");
    // Two ways out: an absolute path, and a relative one that first goes down and then climbs
    // further, since images/../../ ends one level above the start. Checking only for a leading
    // ".." would miss both.
    for (const std::string& name : {particleFixture("spark.png"), std::string("images/../../spark.png")}) {
        SCOPED_TRACE(name);
        list["textureFileName"] = Value(name);
        LogCapture log;
        ParticleSystemQuad* emitter = ParticleSystemQuad::create(list);
        // A refused name does not fail the list. The emitter is created, and here it simply has no
        // texture.
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->getTexture(), nullptr);
        EXPECT_TRUE(log.contains("leaves the resource directories"));
    }
    // Inside a list's directory only the file part of the name counts.
    list["textureFileName"] = Value("/somewhere/else/spark.png");
    ParticleSystemQuad* placed = ParticleSystemQuad::create();
    // With a directory given, the folders in the name are dropped and the rest is joined to it:
    // "/somewhere/else/spark.png" becomes effects/spark.png, 4 wide. Without one, as in the loop
    // above, the whole name is judged and an absolute path is refused.
    ASSERT_TRUE(placed->initWithDictionary(list, "effects/"));
    ASSERT_NE(placed->getTexture(), nullptr);
    EXPECT_EQ(placed->getTexture()->getPixelsWide(), 4);
}

TEST_F(ParticleListTest, BatchedEmitterKeepsItsTextureAndFlip) {
    Texture2D* texture = solidTexture("batch texture", 4, 4, Color4B(255, 255, 255, 255), true);
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(texture, 10);
    ParticleSystemQuad* emitter = ParticleSystemQuad::createWithTotalParticles(5);
    // The emitter gets the batch's own texture before it is added, so both hold the same one when
    // addChild runs.
    emitter->setTexture(texture);
    batch->addChild(emitter);
    ASSERT_EQ(emitter->getBatchNode(), batch);

    ValueMap list = FileUtils::getInstance()->getValueMapFromFile("gravity.plist");
    // The list asks for 40 particles, more than the 10 the batch was created for. The value is
    // lowered to the 5 the emitter already has, so the test is about texture and flip and not
    // about capacity.
    list["maxParticles"] = Value(5);
    ASSERT_TRUE(emitter->initWithDictionary(list));
    EXPECT_EQ(emitter->getTexture(), texture);
    EXPECT_EQ(emitter->getYCoordFlipped(), 1) << "the list's -1 is not read";
    EXPECT_FLOAT_EQ(emitter->getSpeed(), 55) << "the other keys are";
}

// --- embedded image bound ---------------------------------------------------------------------------

std::string particleBase64(const std::vector<unsigned char>& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end count as zero bits. Each index is compared with the size before it is
        // read, so a last group of one or two bytes never reads beyond the vector.
        const unsigned n = (unsigned(bytes[i]) << 16) | (i + 1 < bytes.size() ? unsigned(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? unsigned(bytes[i + 2]) : 0);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        // One missing byte gives one '=', two give two, which keeps the length a multiple of four.
        out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

TEST(ParticleImageDataTest, InflatedImageIsBounded) {
    // A tiny stream of a large run: the kind of data that would grow without end.
    const std::vector<unsigned char> zeros(100000);
    // compressBound gives the worst-case size, enough for compress2 to finish in one call. The
    // variable works both ways: it goes in as the buffer's capacity and comes back as the bytes
    // written, so the resize below must follow the call to cut off the unused tail.
    uLongf size = compressBound(zeros.size());
    std::vector<unsigned char> packed(size);
    ASSERT_EQ(compress2(packed.data(), &size, zeros.data(), zeros.size(), 9), Z_OK);
    packed.resize(size);
    const std::string text = particleBase64(packed);

    LogCapture log;
    // One byte less than the 100000 the stream holds. Both calls return null, so only the log
    // tells a refusal by size from a failure to read the image, and a single capture serves both
    // because the two messages differ.
    EXPECT_EQ(decodeParticleImageData(text, 99999), nullptr);
    EXPECT_TRUE(log.contains("at most 99999 bytes"));
    // Within the bound the stream inflates; zeros are no image.
    EXPECT_EQ(decodeParticleImageData(text, 100000), nullptr);
    EXPECT_TRUE(log.contains("does not decode"));
}

TEST(ParticleImageDataTest, BoundIsTheLargestTexture) {
    const int side = Configuration::getInstance()->getMaxTextureSize();
    // Four bytes for each pixel of a square texture; a side of 4096 gives 67108864 bytes. The cast
    // comes before the multiplication so that the product is formed as ssize_t: a side of 32768
    // already needs 4294967296, too much for a 32-bit int. When no positive size is reported, 4096
    // takes its place.
    const ssize_t expected = side > 0 ? ssize_t(side) * side * 4 : ssize_t(4096) * 4096 * 4;
    EXPECT_EQ(particleImageDataLimit(), expected);
}

// --- texture and blending ---------------------------------------------------------------------------

class ParticleBlendTest : public SceneFrame {};

TEST_F(ParticleBlendTest, TextureAdjustsTheBlendFunction) {
    // The two textures differ only in the last argument, the premultiplied flag. The ASSERTs
    // confirm it first, because every row below depends on it.
    Texture2D* premultiplied = solidTexture("premultiplied", 2, 2, Color4B(255, 0, 0, 255), true);
    Texture2D* straight = solidTexture("straight", 2, 2, Color4B(255, 0, 0, 255), false);
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
    ASSERT_FALSE(straight->hasPremultipliedAlpha());
    struct Case {
        Texture2D* texture;
        BlendFunc before;
        BlendFunc after;
        bool opacityModifiesColor;
    };
    // Only the premultiplied pair reacts to the texture: a straight one turns it into kStraight,
    // while kAdditive passes unchanged with either. Opacity modifies the colour in the first row
    // alone, where texture and pair are both premultiplied.
    for (const Case& c : {Case{premultiplied, kPremultiplied, kPremultiplied, true},
                          Case{straight, kPremultiplied, kStraight, false},
                          Case{premultiplied, kAdditive, kAdditive, false},
                          Case{straight, kAdditive, kAdditive, false}}) {
        ParticleSystemQuad* emitter = ParticleSystemQuad::createWithTotalParticles(1);
        // Set before the texture, while the emitter has none and takes the pair as given. The
        // adjustment seen below is then the work of setTexture.
        emitter->setBlendFunc(c.before);
        // Starts as true so that the rows expecting false prove that setTexture clears the flag;
        // the default is already false.
        emitter->setOpacityModifyRGB(true);
        emitter->setTexture(c.texture);
        EXPECT_EQ(emitter->getBlendFunc(), c.after);
        EXPECT_EQ(emitter->isOpacityModifyRGB(), c.opacityModifiesColor);
    }

    // Premultiplied blending asked of an emitter whose texture is straight stays straight.
    ParticleSystemQuad* emitter = ParticleSystemQuad::createWithTotalParticles(1);
    emitter->setTexture(straight);
    // The detour through kAdditive matters: setTexture has already turned the default into
    // kStraight, so without it a setBlendFunc that did nothing would pass as well.
    emitter->setBlendFunc(kAdditive);
    emitter->setBlendFunc(kPremultiplied);
    EXPECT_EQ(emitter->getBlendFunc(), kStraight);

    // Without a texture the pair is taken as given.
    ParticleSystem* bare = ParticleSystem::createWithTotalParticles(1);
    // Moves away from the default first, for the same reason: a new emitter already has
    // kPremultiplied.
    bare->setBlendFunc(kStraight);
    bare->setBlendFunc(kPremultiplied);
    EXPECT_EQ(bare->getBlendFunc(), kPremultiplied);
}

TEST_F(ParticleBlendTest, AdditiveOnAndOff) {
    Texture2D* straight = solidTexture("straight", 2, 2, Color4B(255, 0, 0, 255), false);
    Texture2D* premultiplied = solidTexture("premultiplied", 2, 2, Color4B(255, 0, 0, 255), true);
    struct Case {
        Texture2D* texture;
        BlendFunc off;
    };
    // Switching additive off has no fixed result: it gives kStraight for a straight texture, and
    // kPremultiplied for a premultiplied one or for none.
    for (const Case& c : {Case{nullptr, kPremultiplied}, Case{straight, kStraight}, Case{premultiplied, kPremultiplied}}) {
        ParticleSystemQuad* emitter = ParticleSystemQuad::createWithTotalParticles(1);
        // For the null row setTexture is not called at all, so that row covers an emitter that
        // never had a texture.
        if (c.texture != nullptr) emitter->setTexture(c.texture);
        emitter->setBlendAdditive(true);
        EXPECT_EQ(emitter->getBlendFunc(), kAdditive);
        EXPECT_TRUE(emitter->isBlendAdditive());
        emitter->setBlendAdditive(false);
        EXPECT_EQ(emitter->getBlendFunc(), c.off);
        EXPECT_FALSE(emitter->isBlendAdditive());
    }
}

} // namespace
} // namespace testing
} // namespace tessera
