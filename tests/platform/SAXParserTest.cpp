/*
 * Feeds small XML texts, and one file, to SAXParser and checks the callbacks it makes on its
 * delegator. Recorder turns each start, end and text callback into one line, so a test can compare
 * a whole parse with a list of strings. It also keeps the context pointers and attribute array
 * lengths for separate checks. The file test changes the FileUtils singleton and the host bundle
 * directory, which outlive a test, so it resets both at its end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSSAXParser.h"
#include "tessera/platform/host/TSHostPaths.h"

using tessera::FileUtils;
using tessera::SAXParser;
using ::testing::ElementsAre;

namespace {

// Writes every event as one line; attribute arrays are copied while still valid.
class Recorder : public tessera::SAXDelegator {
public:
    void onStartElement(void* ctx, const char* name, const char** attributes) override
    {
        contexts.push_back(ctx);
        std::string line = std::string("start ") + name;
        size_t count = 0;
        // The first slot is read without a null check, so an element without attributes must still
        // come with an array holding just the closing null. Names and values take a slot each:
        // x="1" y="two" gives 4 strings, recorded as 5.
        for (const char** a = attributes; *a; ++a, ++count)
            line += std::string(" ") + *a;
        attributeSlots.push_back(count + 1);  // the closing null pointer included
        events.push_back(line);
    }
    void onEndElement(void* ctx, const char* name) override
    {
        contexts.push_back(ctx);
        events.push_back(std::string("end ") + name);
    }
    void onText(void* ctx, const char* text, size_t length) override
    {
        contexts.push_back(ctx);
        events.push_back("text " + std::string(text, length));
    }

    std::vector<std::string> events;
    std::vector<size_t> attributeSlots;
    std::vector<void*> contexts;
};

std::vector<std::string> parseText(const std::string& xml, Recorder& recorder)
{
    SAXParser parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&recorder);
    EXPECT_TRUE(parser.parse(xml.data(), xml.size()));
    // Checked here because the parser, whose address every callback must carry, is gone once this
    // function returns.
    for (void* ctx : recorder.contexts)
        EXPECT_EQ(ctx, &parser);
    return recorder.events;
}

} // namespace

TEST(SAXParserTest, AttributesArriveAsNameValuePairsEndedByNull)
{
    Recorder r;
    EXPECT_THAT(parseText("<a x=\"1\" y=\"two\"><b/></a>", r),
                ElementsAre("start a x 1 y two", "start b", "end b", "end a"));
    EXPECT_THAT(r.attributeSlots, ElementsAre(5u, 1u));
}

TEST(SAXParserTest, CommentsAndDeclarationsAreSilent)
{
    Recorder r;
    EXPECT_THAT(parseText("<?xml version=\"1.0\"?><!-- note --><a><!-- inner --></a>", r),
                ElementsAre("start a", "end a"));
}

TEST(SAXParserTest, TextSplitByAChildGivesTwoTexts)
{
    Recorder r;
    // Entities are decoded and joined to the text around them, so only the child element splits
    // it.
    EXPECT_THAT(parseText("<p>one<br/>two &amp; &lt;three&gt;</p>", r),
                ElementsAre("start p", "text one", "start br", "end br", "text two & <three>", "end p"));
}

TEST(SAXParserTest, WhiteSpaceInsideTextIsKept)
{
    Recorder r;
    EXPECT_THAT(parseText("<d>  1,\n  2  </d>", r), ElementsAre("start d", "text   1,\n  2  ", "end d"));
}

TEST(SAXParserTest, MalformedInputGivesNoEventsAndNoCrash)
{
    // In "<a>unclosed" the error comes after a complete start tag, so an empty list shows that no
    // event is sent before the whole text has parsed.
    for (const std::string xml : {"<a><b></a>", "<a x=\"1></a>", "", "\xff\xfe<", "<a>unclosed"}) {
        Recorder r;
        SAXParser parser;
        parser.setDelegator(&r);
        parser.parse(xml.data(), xml.size());
        EXPECT_TRUE(r.events.empty()) << xml;
    }
    SAXParser parser;
    EXPECT_FALSE(parser.parse(nullptr, 4));
}

TEST(SAXParserTest, ParseWithoutADelegatorIsHarmless)
{
    SAXParser parser;
    const std::string xml = "<a b=\"c\">t</a>";
    EXPECT_TRUE(parser.parse(xml.data(), xml.size()));
}

TEST(SAXParserTest, ParsesAFileFoundThroughTheSearchPaths)
{
    tessera::host::setBundleDirectory(std::string(TESSERA_TEST_FIXTURES) + "/files/bundle");
    // Dropped after the directory is set, so that the instance made next starts out with it.
    FileUtils::destroyInstance();
    ASSERT_NE(FileUtils::getInstance(), nullptr);

    Recorder r;
    SAXParser parser;
    parser.setDelegator(&r);
    EXPECT_TRUE(parser.parse(std::string("map.xml")));
    EXPECT_EQ(r.events.front(), "start map version 1.0 width 2");
    EXPECT_NE(std::find(r.events.begin(), r.events.end(), "text 1,2"), r.events.end());
    EXPECT_EQ(r.events.back(), "end map");

    // A fresh recorder, since r still holds the events of map.xml.
    Recorder none;
    parser.setDelegator(&none);
    EXPECT_FALSE(parser.parse(std::string("missing.xml")));
    EXPECT_FALSE(parser.parse(std::string("empty.txt")));
    EXPECT_TRUE(none.events.empty());

    FileUtils::destroyInstance();
    tessera::host::setBundleDirectory("");
}
