// Libraries opened on first use: what is found works, and a missing library or function
// is a failure with a log line, not a crash later.

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "tessera/platform/host/TSHostLibrary.h"

namespace tessera {
namespace {

TEST(HostLibraryTest, FunctionsOfALibraryAndOfWhatItDependsOn) {
    host::HostLibraries libraries;
    // libpng needs zlib: zlib's functions are found through libpng's handle.
    ASSERT_TRUE(libraries.open("Test", {"libm.so.6", "libpng16.so.16"}));
    auto* cosine = reinterpret_cast<double (*)(double)>(libraries.find("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    auto* zlibVersion = reinterpret_cast<const char* (*)()>(libraries.find("zlibVersion"));
    ASSERT_NE(zlibVersion, nullptr);
    EXPECT_EQ(zlibVersion()[0], '1');
}

TEST(HostLibraryTest, MissingLibraryOrFunctionIsALoggedFailure) {
    testing::LogCapture capture;
    host::HostLibraries missing;
    EXPECT_FALSE(missing.open("Test", {"libm.so.6", "libtessera-none.so.1"}));
    EXPECT_TRUE(capture.contains("Test: cannot load libtessera-none.so.1"));

    host::HostLibraries math;
    ASSERT_TRUE(math.open("Test", {"libm.so.6"}));
    EXPECT_EQ(math.find("tessera_no_such_function"), nullptr);
    EXPECT_TRUE(capture.contains("Test: no tessera_no_such_function"));
}

} // namespace
} // namespace tessera
