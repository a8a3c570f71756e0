/*
 * Touches one core object, EmptyData, which the test program must link against.
 */
#include <gtest/gtest.h>

#include "tessera/core/TSData.h"

TEST(PlatformBuild, LinksAgainstCore) { EXPECT_TRUE(tessera::EmptyData.isNull()); }
