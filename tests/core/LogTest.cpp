#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "tessera/core/TSLog.h"

using namespace tessera;

namespace {

std::vector<std::string>* s_sunk = nullptr;
void recordSink(const char* text) {
    if (s_sunk) s_sunk->push_back(text);
}

// Runs `emit` with standard output captured and every line offered to the sink recorded.
struct Captured {
    std::string out;
    std::vector<std::string> sunk;
};
Captured capture(const std::function<void()>& emit) {
    Captured c;
    s_sunk = &c.sunk;
    setLogSink(recordSink);
    ::testing::internal::CaptureStdout();
    emit();
    c.out = ::testing::internal::GetCapturedStdout();
    setLogSink(nullptr);
    s_sunk = nullptr;
    return c;
}

TEST(Log, WritesOneFormattedLineAndOffersItToTheSink) {
    const std::string big(20000, 'x');
    const std::string atLimit(16380, 'y');
    struct Case {
        const char* name;
        std::function<void()> emit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"printf formatting", [] { log("%d-%s-%.2f", 7, "seven", 0.5); }, "7-seven-0.50\n"},
        {"empty line", [] { log("%s", ""); }, "\n"},
        // An empty format (passed through a variable to keep -Wformat-zero-length quiet).
        {"empty format", [] { const char* empty = ""; log(empty, 0); }, "\n"},
        {"20000 characters cut to 16380", [&] { log("%s", big.c_str()); }, big.substr(0, 16380) + "\n"},
        {"16380 characters kept whole", [&] { log("%s", atLimit.c_str()); }, atLimit + "\n"},
        {"cut counts the prefix too", [&] { log("ab%s", atLimit.c_str()); },
         "ab" + atLimit.substr(0, 16378) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Captured got = capture(c.emit);
        EXPECT_EQ(got.out, c.expected);
        ASSERT_EQ(got.sunk.size(), 1u);
        EXPECT_EQ(got.sunk[0], c.expected);
    }
}

TEST(Log, FormattingErrorWritesNothingAndGivesUp) {
    // A lone surrogate cannot be converted in the C locale: the formatter reports an error.
    const wchar_t bad[] = {0xD800, 0};
    ASSERT_LT(std::snprintf(nullptr, 0, "%ls", bad), 0) << "the C library accepted the text";
    Captured got = capture([&] { log("%ls", bad); });
    EXPECT_EQ(got.out, "");
    EXPECT_TRUE(got.sunk.empty());
    // The next line is unaffected.
    EXPECT_EQ(capture([] { log("after"); }).out, "after\n");
}

} // namespace
