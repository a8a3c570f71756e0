// Armature configuration files in their three forms, loaded on the calling thread. No GL: no
// sprite sheets are loaded here (the auto-load flag stays off unless a test says otherwise).
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSLog.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/armature/TSDataReaderHelper.h"
#include "tessera/editor-support/armature/TSDatas.h"

namespace {

// The directory is compiled in through TESSERA_TEST_FIXTURES, so "hero.csb" becomes that directory
// followed by "/armature/hero.csb".
std::string dataReaderFixture(const std::string& name)
{
    return std::string(TESSERA_TEST_FIXTURES) + "/armature/" + name;
}

// The sink is a free function and cannot carry a fixture, so it reaches the running test's
// logLines through this pointer. It is null whenever no test is between SetUp and TearDown.
std::vector<std::string>* dataReaderLogLines = nullptr;
// Appends without a lock, so lines have to arrive on the test's own thread. A line that arrives
// while no test is active is dropped by the null check.
void dataReaderLogSink(const char* text)
{
    if (dataReaderLogLines != nullptr) dataReaderLogLines->push_back(text);
}

// Gives each test a fresh log, an autorelease pool and, through TearDown, an empty registry for
// whoever runs next. The readers fill the ArmatureDataManager singleton, and tests inspect it
// either directly through registry() or as text through dataReaderSnapshot(). Records left behind
// by one test would otherwise show up in the next.
class DataReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The target is set before the sink is installed, so the first line logged already has
        // somewhere to go.
        dataReaderLogLines = &logLines;
        tessera::setLogSink(dataReaderLogSink);
    }
    void TearDown() override
    {
        // The registry goes first, while the log target and the pool still exist. The sink is then
        // detached before its pointer is cleared.
        studio::ArmatureDataManager::destroyInstance();
        tessera::setLogSink(nullptr);
        dataReaderLogLines = nullptr;
    }
    // Fetched anew on each call and not cached, because several tests destroy the instance halfway
    // and a kept pointer would dangle.
    static studio::ArmatureDataManager* registry() { return studio::ArmatureDataManager::getInstance(); }
    // Substring search over all lines collected so far. Tests that run several cases clear
    // logLines between them, or a message from an earlier case would satisfy a later one.
    bool logged(const std::string& part) const
    {
        for (const std::string& line : logLines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    // Members are destroyed in reverse order, so logLines dies before the pool drains. A line
    // logged during that drain does no harm, since TearDown has already cleared the pointer to the
    // vector.
    tessera::AutoreleasePool pool{"data reader"};
    std::vector<std::string> logLines;
};

// Every record of the registry as "path = value" lines, floats to 4 decimals.
using DataReaderRecords = std::map<std::string, std::string>;

// Rounding to four decimals hides the small float noise between text and binary forms. A value
// such as -0.00001 prints as "-0.0000", so it is folded into "0.0000" to keep the sign of a zero
// from counting as a difference.
std::string dataReaderNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return std::string(text) == "-0.0000" ? "0.0000" : text;
}

// Writes the transform and colour shared by bones, skins and frames under the given key. When
// isUseColorInfo is off the colour is "none" whatever the channels hold, so unused channel values
// never take part in a comparison.
void dataReaderNode(DataReaderRecords& out, const std::string& key, const studio::BaseData& node)
{
    out[key + "/x"] = dataReaderNumber(node.x);
    out[key + "/y"] = dataReaderNumber(node.y);
    out[key + "/z"] = std::to_string(node.zOrder);
    out[key + "/skewX"] = dataReaderNumber(node.skewX);
    out[key + "/skewY"] = dataReaderNumber(node.skewY);
    out[key + "/scaleX"] = dataReaderNumber(node.scaleX);
    out[key + "/scaleY"] = dataReaderNumber(node.scaleY);
    out[key + "/colour"] = node.isUseColorInfo ? "argb " + std::to_string(node.a) + " " + std::to_string(node.r) +
                                                     " " + std::to_string(node.g) + " " + std::to_string(node.b)
                                               : "none";
}

// Flattens the registry into text, giving keys such as "animation/hero/walk/head/frame/1/skewX".
// Everything is copied into strings, so the result stays valid after the registry is destroyed,
// and two loads can be compared although only one can occupy the singleton at a time.
DataReaderRecords dataReaderSnapshot()
{
    DataReaderRecords out;
    auto* manager = studio::ArmatureDataManager::getInstance();
    for (const auto& entry : manager->getArmatureDatas()) {
        const std::string key = "armature/" + entry.first;
        studio::ArmatureData* armature = entry.second;
        out[key + "/name"] = armature->name;
        out[key + "/dataVersion"] = dataReaderNumber(armature->dataVersion);
        for (const auto& boneEntry : armature->boneDataDic) {
            studio::BoneData* bone = boneEntry.second;
            const std::string boneKey = key + "/bone/" + bone->name;
            dataReaderNode(out, boneKey, *bone);
            out[boneKey + "/parent"] = bone->parentName;
            // Displays are keyed by position because a name may be empty or repeated. Their order
            // is therefore compared too.
            for (ssize_t i = 0; i < bone->displayDataList.size(); ++i) {
                studio::DisplayData* display = bone->displayDataList.at(i);
                const std::string displayKey = boneKey + "/display/" + std::to_string(i);
                out[displayKey + "/type"] = std::to_string(display->displayType);
                out[displayKey + "/name"] = display->displayName;
                // The class decides here, not displayType: a JSON display of type 5 is also built
                // as a SpriteDisplayData and has a skin to record.
                if (auto* sprite = dynamic_cast<studio::SpriteDisplayData*>(display))
                    dataReaderNode(out, displayKey + "/skin", sprite->skinData);
            }
        }
    }
    for (const auto& entry : manager->getAnimationDatas()) {
        const std::string key = "animation/" + entry.first;
        for (const auto& movementEntry : entry.second->movementDataDic) {
            studio::MovementData* movement = movementEntry.second;
            const std::string movementKey = key + "/" + movement->name;
            out[movementKey + "/dr"] = std::to_string(movement->duration);
            out[movementKey + "/to"] = std::to_string(movement->durationTo);
            out[movementKey + "/drTW"] = std::to_string(movement->durationTween);
            out[movementKey + "/loop"] = movement->loop ? "true" : "false";
            out[movementKey + "/twE"] = std::to_string(movement->tweenEasing);
            out[movementKey + "/scale"] = dataReaderNumber(movement->scale);
            for (const auto& boneEntry : movement->movBoneDataDic) {
                studio::MovementBoneData* bone = boneEntry.second;
                const std::string boneKey = movementKey + "/" + bone->name;
                out[boneKey + "/delay"] = dataReaderNumber(bone->delay);
                out[boneKey + "/scale"] = dataReaderNumber(bone->scale);
                out[boneKey + "/duration"] = dataReaderNumber(bone->duration);
                // The list position is the key and frameID a compared value, since one bone can
                // hold several frames with the same frameID once a total has been clamped.
                for (ssize_t i = 0; i < bone->frameList.size(); ++i) {
                    studio::FrameData* frame = bone->frameList.at(i);
                    const std::string frameKey = boneKey + "/frame/" + std::to_string(i);
                    dataReaderNode(out, frameKey, *frame);
                    out[frameKey + "/frameID"] = std::to_string(frame->frameID);
                    out[frameKey + "/duration"] = std::to_string(frame->duration);
                    out[frameKey + "/twE"] = std::to_string(frame->tweenEasing);
                    out[frameKey + "/dI"] = std::to_string(frame->displayIndex);
                    // The factors are printed in decimal, so 0x0302 shows up as 770.
                    out[frameKey + "/blend"] =
                        std::to_string(frame->blendFunc.src) + " " + std::to_string(frame->blendFunc.dst);
                    out[frameKey + "/tween"] = frame->isTween ? "true" : "false";
                    out[frameKey + "/evt"] = frame->strEvent;
                    std::string params;
                    // easingParamNumber bounds the read, so easingParams is not touched when it is
                    // zero. The "twEP" record is still written, empty, which keeps the key set the
                    // same for frames with and without parameters.
                    for (int p = 0; p < frame->easingParamNumber; ++p)
                        params += dataReaderNumber(frame->easingParams[p]) + " ";
                    out[frameKey + "/twEP"] = params;
                }
            }
        }
    }
    for (const auto& entry : manager->getTextureDatas()) {
        studio::TextureData* texture = entry.second;
        const std::string key = "texture/" + entry.first;
        out[key + "/width"] = dataReaderNumber(texture->width);
        out[key + "/height"] = dataReaderNumber(texture->height);
        out[key + "/pivot"] = dataReaderNumber(texture->pivotX) + " " + dataReaderNumber(texture->pivotY);
        // Vertices are joined in list order, so a contour with the same points in another order
        // counts as different.
        for (ssize_t c = 0; c < texture->contourDataList.size(); ++c) {
            std::string vertices;
            for (const tessera::Vec2& v : texture->contourDataList.at(c)->vertexList)
                vertices += "(" + dataReaderNumber(v.x) + "," + dataReaderNumber(v.y) + ")";
            out[key + "/contour/" + std::to_string(c)] = vertices;
        }
    }
    return out;
}

// Loads one file by its extension, takes the snapshot and destroys the registry again. Without
// that last step a second form of the same armature would land on top of the first, and the
// comparison would see a mixture. The registry has to be empty on entry for the same reason.
DataReaderRecords dataReaderLoad(const std::string& name)
{
    studio::DataReaderHelper::getInstance()->loadDataFile(dataReaderFixture(name));
    DataReaderRecords records = dataReaderSnapshot();
    studio::ArmatureDataManager::destroyInstance();
    return records;
}

// The differences between two forms of one armature that the formats themselves make.
struct DataReaderDifference {
    // Regular expression that has to match the entire record key, not a part of it.
    const char* pattern;
    // Explains the entry to the reader of the table; the comparison looks at the pattern alone.
    const char* reason;
};

// Checks in both directions: the first loop finds missing and differing records, the second finds
// extra ones. An allowed key is skipped in both, so a pattern excuses absence, surplus and a
// different value alike. Keep patterns narrow, as whatever they match is no longer tested.
void dataReaderCompare(const DataReaderRecords& expected, const DataReaderRecords& actual,
                       const std::vector<DataReaderDifference>& allowed)
{
    auto isAllowed = [&](const std::string& key) {
        for (const DataReaderDifference& difference : allowed)
            if (std::regex_match(key, std::regex(difference.pattern))) return true;
        return false;
    };
    for (const auto& entry : expected) {
        if (isAllowed(entry.first)) continue;
        auto it = actual.find(entry.first);
        // The assertion leaves this function at the first missing key, which protects the
        // dereference of the iterator below. The calling test carries on after it.
        ASSERT_NE(it, actual.end()) << "missing " << entry.first;
        EXPECT_EQ(it->second, entry.second) << entry.first;
    }
    for (const auto& entry : actual) {
        if (!isAllowed(entry.first)) {
            // Values need no second look here: a key present on both sides was already compared by
            // the first loop.
            EXPECT_TRUE(expected.count(entry.first)) << "extra " << entry.first;
        }
    }
}

// The strictest comparison of the file: the container has to reproduce the JSON records with no
// allowed difference at all. The fixed values come first, because two readers with the same
// mistake would still agree with each other.
TEST_F(DataReaderTest, ExportJsonAndContainerGiveTheSameRecords)
{
    const DataReaderRecords json = dataReaderLoad("hero.ExportJson");
    const DataReaderRecords binary = dataReaderLoad("hero.csb");
    // Two failed loads would give two empty maps that compare equal, so a minimum size is required
    // before anything else.
    ASSERT_GT(json.size(), 100u);
    EXPECT_EQ(json.at("armature/hero/bone/head/y"), "40.0000");
    EXPECT_EQ(json.at("animation/hero/walk/head/frame/1/skewX"), "0.5000");
    EXPECT_EQ(json.at("animation/hero/walk/body/frame/0/colour"), "argb 255 255 128 64");
    EXPECT_EQ(json.at("texture/body/contour/0"), "(10.0000,10.0000)(10.0000,0.0000)(0.0000,0.0000)");
    dataReaderCompare(json, binary, {});
}

// Compares the two forms outside a list of allowed differences, and checks by hand the values
// which that list would hide.
TEST_F(DataReaderTest, XmlDiffersFromExportJsonOnlyWhereTheFormatsDo)
{
    const DataReaderRecords json = dataReaderLoad("hero.ExportJson");
    const DataReaderRecords xml = dataReaderLoad("hero.xml");
    ASSERT_GT(xml.size(), 100u);
    // The XML values are written so that their conversions (y down, degrees, "twE" 2, colour
    // percentages, "bd" 8, pivots in pixels, contour y down) land on the JSON numbers.
    EXPECT_EQ(xml.at("animation/hero/walk/head/frame/0/twE"), "3");
    // "bd" 8 selects 770 (0x0302, GL_SRC_ALPHA) and 1 (GL_ONE), an additive blend.
    EXPECT_EQ(xml.at("animation/hero/walk/arm/frame/0/blend"), "770 1");
    EXPECT_EQ(xml.at("animation/hero/walk/head/frame/1/y"), "5.0000");
    EXPECT_EQ(xml.at("animation/hero/walk/head/frame/0/x"), "0.0000") << "the second \"head\" is skipped";
    // XML frames are placed by adding up their durations, and a copy of the last frame is appended
    // at the total, here 20.
    EXPECT_EQ(xml.at("animation/hero/walk/head/frame/2/frameID"), "20") << "closing frame";
    // One of these patterns drops all records of frames 1 and 2, which is why chosen values of
    // those frames are checked separately before and after this call.
    dataReaderCompare(json, xml, {
        {"armature/[a-z]+/dataVersion", "XML armatures keep the class default 0.1"},
        {"armature/hero/bone/(head|arm)/(x|y)", "XML bones carry no transform"},
        {"armature/.*/display/0/skin/.*", "XML displays carry no skin"},
        {"animation/.*/duration", "XML frames keep their spans; the JSON 1.1 ones read \"fi\" only"},
        {"animation/.*/frame/[0-9]+/twEP", "XML has no easing parameters"},
        {"animation/[a-z]+/[a-z]+/[a-z]+/frame/(1|2)/.*", "XML always appends the closing frame"},
        {"texture/[a-z]+/(width|height)", "XML textures keep their size defaults"},
    });
    // The closing frames aside, the XML second frames equal the JSON ones.
    EXPECT_EQ(xml.at("animation/hero/walk/head/frame/1/skewY"), json.at("animation/hero/walk/head/frame/1/skewY"));
    EXPECT_EQ(xml.at("animation/hero/walk/body/frame/1/colour"), json.at("animation/hero/walk/body/frame/1/colour"));
    EXPECT_EQ(xml.at("animation/hero/walk/arm/frame/1/y"), json.at("animation/hero/walk/arm/frame/1/y"));
}

// One movement bone of two frames ("dr" 2 and 3, "fi" 0 and 7, skews 3 and -3 radians, a colour
// object) under each data version.
struct DataReaderVersionCase {
    // Spliced into the file as a bare JSON number, so it has to be valid as one.
    const char* version;
    // Expected frameIDs in list order, each followed by a space, including a closing frame where
    // the version adds one.
    const char* frameIDs;
    const char* firstSkew;
    // Colour of the first frame in the form dataReaderNode writes, "none" when the version ignores
    // the colour object.
    const char* colour;
};

// Armature and animation are both named "v" and share the bone "b", so the animation finds the
// armature whose version governs it. The skews 3 and -3 lie 6 radians apart, more than half a
// turn, which triggers the adjustment made for old versions.
std::string dataReaderVersionFile(const char* version)
{
    return std::string("{\"armature_data\":[{\"name\":\"v\",\"version\":") + version +
           ",\"bone_data\":[{\"name\":\"b\"}]}],"
           "\"animation_data\":[{\"name\":\"v\",\"mov_data\":[{\"name\":\"m\",\"mov_bone_data\":[{\"name\":\"b\","
           "\"frame_data\":[{\"dr\":2,\"fi\":0,\"kX\":3.0,\"color\":{\"a\":10,\"r\":20,\"g\":30,\"b\":40}},"
           "{\"dr\":3,\"fi\":7,\"kX\":-3.0}]}]}]}]}";
}

// The rows bracket three thresholds. At 0.2 frames are counted from durations (0, 0+2, 2+3, the
// last being the closing frame), while from 0.3 on "fi" gives 0 and 7 and nothing is appended.
// Below 1.0 the first skew becomes 3 - 2π = -3.2832, only 0.2832 away from the -3 that follows;
// from 1.0 it stays 3. Colour appears only in the 1.1 row.
TEST_F(DataReaderTest, DataVersionGovernsFramesSkewsAndColours)
{
    const std::vector<DataReaderVersionCase> cases = {
        {"0.2", "0 2 5 ", "-3.2832", "none"},
        {"0.3", "0 7 ", "-3.2832", "none"},
        {"1.0", "0 7 ", "3.0000", "none"},
        {"1.05", "0 7 ", "3.0000", "none"},
        {"1.1", "0 7 ", "3.0000", "argb 10 20 30 40"},
    };
    for (const DataReaderVersionCase& c : cases) {
        SCOPED_TRACE(c.version);
        studio::LoadContext context;
        context.filePath = std::string("v") + c.version + ".json";
        studio::DataReaderHelper::readJsonData(dataReaderVersionFile(c.version), &context);
        // Borrowed from the registry: bone and its frames are invalid once destroyInstance runs at
        // the end of the pass.
        studio::MovementBoneData* bone = registry()->getAnimationData("v")->getMovement("m")->getMovementBoneData("b");
        std::string ids;
        for (studio::FrameData* frame : bone->frameList) ids += std::to_string(frame->frameID) + " ";
        EXPECT_EQ(ids, c.frameIDs);
        EXPECT_EQ(dataReaderNumber(bone->frameList.at(0)->skewX), c.firstSkew);
        // Read through the snapshot so that the flag and the four channels are checked as one
        // string.
        DataReaderRecords records = dataReaderSnapshot();
        EXPECT_EQ(records.at("animation/v/m/b/frame/0/colour"), c.colour);
        studio::ArmatureDataManager::destroyInstance();
    }
}

// Covers what the JSON reader supplies for absent members and which values "content_scale"
// touches. Several results differ on purpose from the XML and container readers, so a change made
// to align them will fail here.
TEST_F(DataReaderTest, JsonDefaultsAndContentScale)
{
    studio::LoadContext context;
    context.filePath = "scaled.json";
    // The text starts with a UTF-8 byte order mark, which must not stop the parse. "content_scale"
    // comes before the bones, and the bone and skin positions below are expected at half their
    // written size.
    studio::DataReaderHelper::readJsonData(
        "\xEF\xBB\xBF{\"content_scale\":0.5,\"armature_data\":[{\"name\":\"s\",\"version\":1.1,\"bone_data\":[{"
        "\"name\":\"b\",\"x\":10,\"y\":20,\"display_data\":[{\"displayType\":0,\"skin_data\":[{\"x\":4}]},"
        "{\"displayType\":5},{\"displayType\":2,\"plist\":\"fx/smoke.plist\"},"
        "{\"displayType\":2,\"plist\":\"../../etc/passwd\"}]}]}],"
        "\"animation_data\":[{\"name\":\"s\",\"mov_data\":[{\"name\":\"nodr\",\"sc\":2.0},"
        "{\"name\":\"withdr\",\"dr\":4,\"sc\":2.0,\"twE\":2}]}],"
        "\"texture_data\":[{\"name\":\"t\",\"pY\":3}]}",
        &context);
    EXPECT_FLOAT_EQ(context.contentScale, 0.5f);
    studio::BoneData* bone = registry()->getArmatureData("s")->getBoneData("b");
    EXPECT_FLOAT_EQ(bone->x, 5.f);
    EXPECT_FLOAT_EQ(bone->y, 10.f);
    // The unchecked cast relies on displayType 0 producing a SpriteDisplayData.
    auto* skin = static_cast<studio::SpriteDisplayData*>(bone->getDisplayData(0));
    EXPECT_FLOAT_EQ(skin->skinData.x, 2.f);
    EXPECT_FLOAT_EQ(skin->skinData.skewX, 1.f) << "a JSON skin without \"kX\" reads 1 radian";
    EXPECT_EQ(bone->getDisplayData(1)->displayType, 5);
    // Type 5 keeps its number but is built as a sprite display, so code that switches on
    // displayType and code that casts can see different things.
    EXPECT_NE(dynamic_cast<studio::SpriteDisplayData*>(bone->getDisplayData(1)), nullptr);
    EXPECT_EQ(bone->getDisplayData(2)->displayName, "fx/smoke.plist");
    // The refused particle stays in the list with an empty name, so the positions of other
    // displays do not shift.
    EXPECT_EQ(bone->getDisplayData(3)->displayName, "") << "a particle outside the data folder is refused";
    EXPECT_TRUE(logged("../../etc/passwd"));

    studio::AnimationData* animation = registry()->getAnimationData("s");
    // In JSON "sc" counts only together with "dr": both movements say 2.0, but the one without a
    // duration stays at 1. The container reads it regardless.
    EXPECT_FLOAT_EQ(animation->getMovement("nodr")->scale, 1.f);
    EXPECT_FLOAT_EQ(animation->getMovement("withdr")->scale, 2.f);
    // JSON takes "twE" 2 as it is, whereas the XML reader turns the same 2 into 3.
    EXPECT_EQ(animation->getMovement("withdr")->tweenEasing, 2);
    studio::TextureData* texture = registry()->getTextureData("t");
    // A missing "pX" reads as 0 in JSON, not as the class default of 0.5 that an XML texture
    // without a size keeps. "pY" stays 3 although the content scale is 0.5, so pivots are not
    // scaled.
    EXPECT_FLOAT_EQ(texture->pivotX, 0.f);
    EXPECT_FLOAT_EQ(texture->pivotY, 3.f);
}

// Passes each input to all three readers, including those for the other formats: nothing, cut-off
// JSON, cut-off XML and stray bytes. A reader has to give up before it registers anything, since a
// half-read armature would be found by later lookups.
TEST_F(DataReaderTest, UnreadableContentAddsNothing)
{
    for (const char* content : {"", "{\"armature_data\": [", "<skeleton><armatures>", "\x01\x02 not a container"}) {
        SCOPED_TRACE(content);
        studio::LoadContext context;
        context.filePath = "broken";
        studio::DataReaderHelper::readJsonData(content, &context);
        studio::DataReaderHelper::readXmlData(content, &context);
        studio::DataReaderHelper::readBinaryData(content, &context);
        EXPECT_TRUE(registry()->getArmatureDatas().empty());
        EXPECT_TRUE(registry()->getAnimationDatas().empty());
    }
}

// One small document that exercises the XML conversions and the skipping of entries that cannot be
// placed: a bone without a name, a movement bone absent from the armature and an animation without
// an armature.
TEST_F(DataReaderTest, XmlFrameConversions)
{
    studio::LoadContext context;
    context.filePath = "conversions.xml";
    studio::DataReaderHelper::readXmlData(
        "<skeleton version=\"2.0\"><armatures><armature name=\"a\"><b name=\"b\"/><b parent=\"b\"/></armature>"
        "</armatures><animations><animation name=\"a\"><mov name=\"m\" twE=\"2\" lp=\"false\">"
        "<b name=\"b\" dl=\"1\">"
        "<f x=\"7\" tessera_x=\"1\" tessera_y=\"2\" kX=\"90\" kY=\"90\" dr=\"5\" bd=\"3\" twE=\"5\">"
        "<colorTransform a=\"0\" aM=\"100\" r=\"0\" rM=\"50\" g=\"1\" gM=\"100\"/></f>"
        "<f dr=\"5\" bd=\"5\" twE=\"NaN\"/><f dr=\"10\" bd=\"1\"/></b>"
        "<b name=\"ghost\"><f dr=\"1\"/></b></mov></animation>"
        "<animation name=\"nobody\"><mov name=\"m\"/></animation></animations>"
        "<TextureAtlas><SubTexture name=\"t\" tessera_pX=\"10\" tessera_pY=\"30\" width=\"20\" height=\"40\"/>"
        "<SubTexture name=\"flat\" pX=\"1\" pY=\"1\"/></TextureAtlas></skeleton>",
        &context);
    EXPECT_FLOAT_EQ(context.xmlToolVersion, 2.0f);
    studio::MovementData* movement = registry()->getAnimationData("a")->getMovement("m");
    // The movement's "twE" 2 becomes 3, while the 5 on the first frame below passes unchanged.
    EXPECT_EQ(movement->tweenEasing, 3);
    EXPECT_FALSE(movement->loop);
    studio::MovementBoneData* bone = movement->getMovementBoneData("b");
    EXPECT_FLOAT_EQ(bone->delay, 0.f);
    // The sum of the three frame durations, 5 + 5 + 10.
    EXPECT_FLOAT_EQ(bone->duration, 20.f);
    // Three frames are written and the closing copy makes four. The assertion protects the at()
    // calls that follow.
    ASSERT_EQ(bone->frameList.size(), 4);
    studio::FrameData* first = bone->frameList.at(0);
    EXPECT_FLOAT_EQ(first->x, 1.f) << "tool version 2.0 reads \"tessera_x\"";
    // y points down in the XML and up in the data, so 2 becomes -2.
    EXPECT_FLOAT_EQ(first->y, -2.f);
    // Degrees become radians, and skewY also changes sign: the same 90 gives +π/2 here and -π/2
    // there.
    EXPECT_NEAR(first->skewX, 1.5707963f, 1e-6);
    EXPECT_NEAR(first->skewY, -1.5707963f, 1e-6);
    EXPECT_EQ(first->tweenEasing, 5);
    // The blend number picks a pair of GL factors: "bd" 3 gives GL_DST_COLOR with
    // GL_ONE_MINUS_SRC_ALPHA, 5 has GL_ONE_MINUS_SRC_COLOR as destination, and 1 has GL_ONE as
    // source.
    EXPECT_EQ(first->blendFunc.src, 0x0306u);
    EXPECT_EQ(first->blendFunc.dst, 0x0303u);
    EXPECT_EQ(first->a, 254) << "100 times 2.55 is just below 255";
    // Each channel is offset + 2.55 × multiplier with the fraction cut off. Red is 0 + 127.5,
    // giving 127; green is 1 + 254.99…, giving 255. Rounding instead of cutting would change both
    // alpha and red.
    EXPECT_EQ(first->r, 127);
    EXPECT_EQ(first->g, 255);
    EXPECT_EQ(first->b, 100) << "a missing \"b\" counts as 100, a missing \"bM\" as 0";
    // The text "NaN" is accepted and means 0, no error.
    EXPECT_EQ(bone->frameList.at(1)->tweenEasing, 0);
    EXPECT_EQ(bone->frameList.at(1)->blendFunc.dst, 0x0301u);
    EXPECT_EQ(bone->frameList.at(2)->blendFunc.src, 1u);
    std::string ids;
    for (studio::FrameData* frame : bone->frameList) ids += std::to_string(frame->frameID) + " ";
    // Each frame starts where the durations before it end: 0, 5, 5+5, and the closing copy at
    // 10+10.
    EXPECT_EQ(ids, "0 5 10 20 ");

    // The animation reader looks each bone up in the armature of the same name and leaves out
    // those it cannot find, with a log line. This is why armatures have to be read before
    // animations.
    EXPECT_EQ(movement->getMovementBoneData("ghost"), nullptr);
    EXPECT_TRUE(logged("\"ghost\""));
    EXPECT_EQ(registry()->getArmatureData("a")->boneDataDic.size(), 1u);
    EXPECT_TRUE(logged("without a name"));
    EXPECT_EQ(registry()->getAnimationData("nobody"), nullptr);
    EXPECT_TRUE(logged("\"nobody\""));

    studio::TextureData* texture = registry()->getTextureData("t");
    // Pivots in pixels become fractions of the size, with y flipped: 10/20 = 0.5 and (40 - 30)/40
    // = 0.25.
    EXPECT_FLOAT_EQ(texture->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(texture->pivotY, 0.25f);
    EXPECT_FLOAT_EQ(registry()->getTextureData("flat")->pivotY, 0.5f) << "no height: the default pivot stays";
}

// A positive "dl" is lowered by 1, so 1 gives 0 and 0.5 gives -0.5, while 0 and negative values
// are kept as they are. The root's version 1.9 also pins the other side of the attribute switch
// that version 2.0 shows in XmlFrameConversions.
TEST_F(DataReaderTest, XmlDelayAndToolVersion)
{
    const struct {
        const char* dl;
        float delay;
    } delays[] = {{"1", 0.f}, {"0.5", -0.5f}, {"-1", -1.f}, {"0", 0.f}};
    for (const auto& c : delays) {
        SCOPED_TRACE(c.dl);
        studio::LoadContext context;
        context.filePath = "delay.xml";
        studio::DataReaderHelper::readXmlData(
            std::string("<s version=\"1.9\"><armatures><armature name=\"a\"><b name=\"b\"/></armature></armatures>"
                        "<animations><animation name=\"a\"><mov name=\"m\"><b name=\"b\" dl=\"") +
                c.dl + "\"><f x=\"7\" tessera_x=\"1\" dr=\"1\"/></b></mov></animation></animations></s>",
            &context);
        studio::MovementBoneData* bone = registry()->getAnimationData("a")->getMovement("m")->getMovementBoneData("b");
        EXPECT_FLOAT_EQ(bone->delay, c.delay);
        EXPECT_FLOAT_EQ(bone->frameList.at(0)->x, 7.f) << "tool version 1.9 reads \"x\"";
        // Empties the registry so that the next row cannot find the bone of this one.
        studio::ArmatureDataManager::destroyInstance();
    }
}

// Numbers past the int range, in damaged or hand-made files: refused or clamped, never wrapped
// (and, for the sums, never an undefined conversion).
TEST_F(DataReaderTest, XmlNumbersPastTheIntRange)
{
    // The clamp limits are unequal because a float cannot hold INT_MAX: 2147483647 rounds up to
    // 2147483648, outside the int range, and the next float below is 2147483520. INT_MIN is exact
    // as a float and stays reachable. The last row adds up to exactly 2147483520 and so passes
    // without a message. In the row before it, 4294967301 would wrap to 5 if it were cut to 32
    // bits, but the frame keeps a duration of 1 and the ids run 0, 1, 3.
    const struct {
        const char* frames;
        const char* ids;    // frameID of each frame, the closing copy last
        // Written without the "argb" prefix that dataReaderNode uses. Channels clamp to the int
        // range, not to 0..255.
        const char* argb;   // colour of the first frame
        const char* logged; // "" when nothing is logged
    } cases[] = {
        // The colour sum is computed in double precision: past INT_MAX it is clamped.
        {"<f dr=\"1\"><colorTransform a=\"2147483647\" aM=\"2147483647\" r=\"-2147483648\" rM=\"-2147483648\" g=\"0\" "
         "gM=\"100\"/></f>",
         "0 1 ", "2147483647 -2147483648 254 100", "colour channel"},
        // An offset that does not fit an int is refused: the default offset stays.
        {"<f dr=\"1\"><colorTransform a=\"99999999999\" aM=\"100\" r=\"0\" rM=\"0\" g=\"0\" gM=\"0\"/></f>", "0 1 ",
         "254 0 0 100", "out of range"},
        // Durations whose running total passes the int range stop at the last total a float
        // gives back exactly.
        {"<f dr=\"2147483647\"/><f dr=\"2147483647\"/>", "0 2147483520 2147483520 ", "none", "frame range"},
        {"<f dr=\"-2147483648\"/><f dr=\"-2147483648\"/>", "0 -2147483648 -2147483648 ", "none", "frame range"},
        // A duration that does not fit an int is refused: the default of 1 stays.
        {"<f dr=\"4294967301\"/><f dr=\"2\"/>", "0 1 3 ", "none", "out of range"},
        {"<f dr=\"2147483000\"/><f dr=\"520\"/>", "0 2147483000 2147483520 ", "none", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        // Messages are checked per row, and a silent row requires this list to be empty.
        logLines.clear();
        studio::LoadContext context;
        context.filePath = "range.xml";
        // The same frames are given to "b", which has a parent, and to "p", which has none, so
        // both a child and a root bone meet the limits. "b" comes first although its parent's
        // frames are read after it.
        studio::DataReaderHelper::readXmlData(
            std::string("<s><armatures><armature name=\"a\"><b name=\"p\"/><b name=\"b\" parent=\"p\"/></armature>"
                        "</armatures><animations><animation name=\"a\"><mov name=\"m\"><b name=\"b\">") +
                c.frames + "</b><b name=\"p\">" + c.frames + "</b></mov></animation></animations></s>",
            &context);
        studio::MovementData* movement = registry()->getAnimationData("a")->getMovement("m");
        for (const char* name : {"b", "p"}) {
            SCOPED_TRACE(name);
            studio::MovementBoneData* bone = movement->getMovementBoneData(name);
            ASSERT_NE(bone, nullptr);
            std::string ids;
            for (studio::FrameData* frame : bone->frameList) ids += std::to_string(frame->frameID) + " ";
            EXPECT_EQ(ids, c.ids);
            const studio::FrameData* first = bone->frameList.at(0);
            EXPECT_EQ(first->isUseColorInfo ? std::to_string(first->a) + " " + std::to_string(first->r) + " " +
                                                  std::to_string(first->g) + " " + std::to_string(first->b)
                                            : "none",
                      c.argb);
        }
        // A row without an expected message demands a silent load, which is stricter than the
        // absence of one particular text.
        if (c.logged[0] != '\0')
            EXPECT_TRUE(logged(c.logged));
        else
            EXPECT_TRUE(logLines.empty());
        studio::ArmatureDataManager::destroyInstance();
    }
}

// Old JSON files (before 0.3) count frames from their durations too: a total past the int
// range is clamped like the XML reader's, not converted past it.
TEST_F(DataReaderTest, JsonFrameTotalsPastTheIntRange)
{
    // In the negative row the first total, -2147483648, still fits; it is the second that passes
    // the limit and is held there. Three frames plus the closing copy give four ids.
    const struct {
        const char* frames;
        const char* ids;  // frameID of each frame, the closing copy last
        bool logged;
    } cases[] = {
        {"{\"dr\":2147483647},{\"dr\":2147483647}", "0 2147483520 2147483520 ", true},
        {"{\"dr\":-2147483648},{\"dr\":-2147483648},{\"dr\":-2147483648}", "0 -2147483648 -2147483648 -2147483648 ",
         true},
        {"{\"dr\":2},{\"dr\":3}", "0 2 5 ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        logLines.clear();
        studio::LoadContext context;
        context.filePath = "range.json";
        // Version 0.2 is what selects counting by duration. From 0.3 on "fi" would set the ids and
        // these totals would not matter.
        studio::DataReaderHelper::readJsonData(
            std::string("{\"armature_data\":[{\"name\":\"a\",\"version\":0.2,\"bone_data\":[{\"name\":\"b\"}]}],"
                        "\"animation_data\":[{\"name\":\"a\",\"mov_data\":[{\"name\":\"m\",\"mov_bone_data\":"
                        "[{\"name\":\"b\",\"frame_data\":[") +
                c.frames + "]}]}]}]}",
            &context);
        studio::AnimationData* animation = registry()->getAnimationData("a");
        ASSERT_NE(animation, nullptr);
        studio::MovementBoneData* bone = animation->getMovement("m")->getMovementBoneData("b");
        ASSERT_NE(bone, nullptr);
        std::string ids;
        for (studio::FrameData* frame : bone->frameList) ids += std::to_string(frame->frameID) + " ";
        EXPECT_EQ(ids, c.ids);
        // Compared as a bool both ways, so the harmless last row also proves that no range message
        // appears.
        EXPECT_EQ(logged("frame range"), c.logged);
        studio::ArmatureDataManager::destroyInstance();
    }
}

// The container reader identifies members by position and takes values from their text, so
// incomplete or reordered records behave differently than in JSON. The fixture holds such records,
// and the expectations fix what is dropped, what keeps a default and what is still read.
TEST_F(DataReaderTest, ContainerRulesByPositionAndText)
{
    studio::DataReaderHelper::getInstance()->loadDataFile(dataReaderFixture("binary-rules.csb"));
    EXPECT_EQ(registry()->getArmatureData("short"), nullptr) << "an armature of three members reads as absent";
    EXPECT_TRUE(logged("4 expected"));
    studio::ArmatureData* armature = registry()->getArmatureData("rules");
    ASSERT_NE(armature, nullptr);
    EXPECT_FLOAT_EQ(armature->dataVersion, 0.2f);
    studio::BoneData* bone = armature->getBoneData("b");
    // The scale applies only to what follows it in the file: this bone precedes "content_scale"
    // and keeps 10, while the frame x further down comes after it and is scaled.
    EXPECT_FLOAT_EQ(bone->x, 10.f) << "read before \"content_scale\"";
    ASSERT_EQ(bone->displayDataList.size(), 2) << "the display whose member 1 is \"name\" is dropped";
    auto* skin = static_cast<studio::SpriteDisplayData*>(bone->getDisplayData(0));
    // The JSON reader gives 1 radian for a skin without "kX", so the two forms agree only when the
    // value is written out.
    EXPECT_FLOAT_EQ(skin->skinData.skewX, 0.f) << "the container keeps the class default";
    EXPECT_EQ(bone->getDisplayData(1)->displayType, 1);
    EXPECT_EQ(bone->getDisplayData(1)->displayName, "sword");

    studio::MovementData* movement = registry()->getAnimationData("rules")->getMovement("m");
    EXPECT_FALSE(movement->loop) << "only \"1\" is true";
    EXPECT_FLOAT_EQ(movement->scale, 3.f) << "\"sc\" without \"dr\" is read";
    studio::MovementBoneData* movementBone = movement->getMovementBoneData("b");
    std::string ids;
    for (studio::FrameData* frame : movementBone->frameList) ids += std::to_string(frame->frameID) + " ";
    // The armature's version 0.2 makes the frames count from their durations here as well, with a
    // closing frame at 5.
    EXPECT_EQ(ids, "0 2 5 ");
    studio::FrameData* first = movementBone->frameList.at(0);
    EXPECT_FLOAT_EQ(first->x, 3.f) << "read after \"content_scale\" 0.5";
    EXPECT_TRUE(first->isUseColorInfo) << "a three-member colour still flags colour";
    EXPECT_EQ(first->a, 255);
    EXPECT_EQ(first->easingParamNumber, 4);
    EXPECT_FLOAT_EQ(first->easingParams[3], 0.4f);
    // The closing frame repeats the transform of the last real frame, so the pose holds until the
    // end of the movement.
    EXPECT_FLOAT_EQ(movementBone->frameList.at(2)->x, movementBone->frameList.at(1)->x);
    studio::TextureData* texture = registry()->getTextureData("t");
    EXPECT_EQ(texture->getContourData(0)->vertexList.size(), 3u);
    EXPECT_FLOAT_EQ(texture->getContourData(0)->vertexList[0].y, 1.f);
}

// Loading is keyed by path, not by content. The file is rewritten between two loads under one
// path, and the old armature has to survive until the path is removed from the registry.
TEST_F(DataReaderTest, SameFileLoadsOnceUntilForgotten)
{
    tessera::testing::TempDir dir("data-reader");
    const std::string path = dir.path() + "/once.json";
    auto armatureFile = [](const char* name) {
        return std::string("{\"armature_data\":[{\"name\":\"") + name + "\",\"version\":1.1}]}";
    };
    tessera::testing::writeAll(path, armatureFile("first"));
    studio::DataReaderHelper::getInstance()->loadDataFile(path);
    tessera::testing::writeAll(path, armatureFile("second"));
    studio::DataReaderHelper::getInstance()->loadDataFile(path);
    EXPECT_NE(registry()->getArmatureData("first"), nullptr);
    EXPECT_EQ(registry()->getArmatureData("second"), nullptr);
    // The record lists what the file contributed, which is what lets removeArmatureFileInfo take
    // out exactly those armatures.
    EXPECT_EQ(registry()->getConfigFileRecord(path)->armatures, std::vector<std::string>{"first"});

    // Drops both the armature and the memory of the path, so the next load reads the file again
    // and finds the second version.
    registry()->removeArmatureFileInfo(path);
    EXPECT_EQ(registry()->getArmatureData("first"), nullptr);
    studio::DataReaderHelper::getInstance()->loadDataFile(path);
    EXPECT_NE(registry()->getArmatureData("second"), nullptr);

    // An unknown extension is ignored by the synchronous path.
    tessera::testing::writeAll(dir.path() + "/other.txt", armatureFile("third"));
    studio::DataReaderHelper::getInstance()->loadDataFile(dir.path() + "/other.txt");
    EXPECT_EQ(registry()->getArmatureData("third"), nullptr);
}

// Tests the path rule first by itself and then inside the JSON reader, where a refused entry is
// logged and skipped while its neighbours are kept.
TEST_F(DataReaderTest, SpriteSheetPathsOutsideTheDataFolderAreRefused)
{
    // Refused are absolute paths and those with ".." as a whole segment. "a/..b.plist" passes
    // because its dots only begin a file name, so a plain search for ".." would be too strict.
    const std::vector<std::pair<std::string, bool>> paths = {
        {"hero0.plist", true},  {"sheets/hero1.plist", true}, {"noext", true},
        {"../hero.plist", false}, {"/etc/hero.plist", false}, {"a/../../b.plist", false},
        {"a/..b.plist", true},
    };
    for (const auto& entry : paths) EXPECT_EQ(studio::DataReaderHelper::isSafeDataPath(entry.first), entry.second) << entry.first;

    // On the loader's path the stems wait for pickup; a refused entry never gets there.
    studio::LoadRequest request;
    // Has to be on for the sheet list to be collected; the test still loads no sheet, because
    // nothing picks the stems up.
    request.autoLoadSpriteFile = true;
    studio::LoadContext context;
    context.request = &request;
    context.filePath = "data/sheets.json";
    context.basePath = "data/";
    studio::DataReaderHelper::readJsonData(
        "{\"config_file_path\":[\"hero0.plist\",\"../secret.plist\",\"noext\",null,\"after.plist\"]}", &context);
    // Extensions are removed and the order is kept. The refused second entry does not stop the
    // list, but the null does: "after.plist" is missing from the result.
    EXPECT_EQ(std::vector<std::string>(context.spriteSheets.begin(), context.spriteSheets.end()),
              (std::vector<std::string>{"hero0", "noext"}));
    EXPECT_TRUE(logged("../secret.plist"));
    // With a request attached, decoded objects wait in the context for the loader to take over. No
    // loader runs here, so the test gives up their references itself.
    for (const studio::DecodedObject& object : context.decoded) object.object->release();
}

} // namespace
