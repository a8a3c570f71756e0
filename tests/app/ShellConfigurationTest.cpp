/*
 * Checks how the landscape flag is read from config.json: which contents turn it off, what broken
 * JSON logs, and how long a value once read is kept. The cases write a file into a temporary
 * directory, point the FileUtils search path at it and ask ShellConfiguration. Both are
 * process-wide singletons, so the fixture drops the configuration around each test and puts the
 * search paths back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ShellConfiguration.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tessera/platform/TSFileUtils.h"

using namespace tessera;

namespace {

// Each case reads its own "config.json" from a fresh search path.
class ShellConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        _saved = FileUtils::getInstance()->getSearchPaths();
        ShellConfiguration::destroyInstance();
    }
    void TearDown() override {
        ShellConfiguration::destroyInstance();
        FileUtils::getInstance()->setSearchPaths(_saved);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    // Null text: no file at all.
    bool landscapeWith(const char* text) {
        if (text != nullptr) std::ofstream(_dir.path() + "/config.json") << text;
        FileUtils::getInstance()->setSearchPaths({_dir.path() + "/"});
        FileUtils::getInstance()->purgeCachedEntries();
        return ShellConfiguration::getInstance()->isLandscape();
    }

    tessera::testing::TempDir _dir{"shellconfig"};
    std::vector<std::string> _saved;
};

TEST_F(ShellConfigurationTest, OrientationFromInitCfg) {
    // The brackets balance, so this is valid JSON and its flag must count; a parser recursing once
    // per level could exhaust the stack.
    const std::string deep = R"({"init_cfg":{"isLandscape":false},"x":)" + std::string(200000, '[') +
                             std::string(200000, ']') + "}";
    // The null row must stay first: no row deletes the file, so a later one would read its
    // predecessor's.
    struct Case {
        const char* text;
        bool landscape;
    } cases[] = {
        {nullptr, true},                                        // no file
        {"", true},                                             // empty file
        {R"({"init_cfg":{"isLandscape":false}})", false},
        {R"({"init_cfg":{"isLandscape":true},"other":1})", true},
        {R"({"init_cfg":{"isLandscape":"false"}})", true},      // a string is not a boolean
        {R"({"init_cfg":{"isLandscape":0}})", true},
        {R"({"init_cfg":false})", true},
        {R"({"isLandscape":false})", true},                     // only inside init_cfg
        {R"([{"init_cfg":{"isLandscape":false}}])", true},
        {deep.c_str(), false},                                  // 200,000 levels beside it: no recursion
    };
    for (const Case& c : cases) {
        // landscapeWith() does not drop the instance itself; the value kept from the previous row
        // would answer for this one.
        ShellConfiguration::destroyInstance();
        EXPECT_EQ(landscapeWith(c.text), c.landscape) << (c.text ? std::string(c.text).substr(0, 64) : "(no file)");
    }
}

TEST_F(ShellConfigurationTest, MalformedFileIsLoggedAndKeepsLandscape) {
    tessera::testing::LogCapture capture;
    // One closing brace is missing. The flag stands complete before the error, yet its false is
    // not taken over.
    EXPECT_TRUE(landscapeWith(R"({"init_cfg":{"isLandscape":false})"));
    EXPECT_TRUE(capture.contains("read json file " + _dir.path() + "/config.json failed because of"));
}

TEST_F(ShellConfigurationTest, ReadOnceUntilDestroyed) {
    EXPECT_FALSE(landscapeWith(R"({"init_cfg":{"isLandscape":false}})"));
    std::ofstream(_dir.path() + "/config.json") << R"({"init_cfg":{"isLandscape":true}})";
    // With the file cache emptied, only the living instance can still hold the old false.
    FileUtils::getInstance()->purgeCachedEntries();
    EXPECT_FALSE(ShellConfiguration::getInstance()->isLandscape());
}

} // namespace
