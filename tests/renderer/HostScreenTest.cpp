/*
 * Checks the screen that the GL tests draw on: its context and buffer sizes, the row order of
 * read-back, separation between two screens, and extension lookup. Drawing is done with glClear
 * alone, limited by a scissor where position matters, so no shader can affect the result. The
 * two-screen test makes the fixture's context current again before reading from it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/GLTestContext.h"

using tessera::host::HostScreen;
using tessera::testing::colorNear;
using tessera::testing::rgba;

namespace {

class HostScreenTest : public tessera::testing::GLTestContext {};

TEST_F(HostScreenTest, ContextIsOpenGLES2WithRequestedBuffers) {
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.rfind("OpenGL ES ", 0), 0u) << version;
    GLint bits[6] = {};
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    glGetIntegerv(GL_ALPHA_BITS, &bits[3]);
    glGetIntegerv(GL_DEPTH_BITS, &bits[4]);
    glGetIntegerv(GL_STENCIL_BITS, &bits[5]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    EXPECT_EQ(bits[3], 8);
    EXPECT_EQ(bits[4], 24);
    EXPECT_EQ(bits[5], 8);
    EXPECT_EQ(screen()->getWidth(), kWidth);
    EXPECT_EQ(screen()->getHeight(), kHeight);
}

// GL's origin is the bottom-left corner; read-back rows come top row first.
TEST_F(HostScreenTest, ReadBackIsTopDown) {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The scissor limits glClear too. GL rows 0 to 3 turn red and come back as rows kHeight - 4 to
    // kHeight - 1.
    glScissor(0, 0, kWidth, 4);  // the four bottom rows in GL terms
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const std::vector<uint8_t> frame = pixels();
    ASSERT_EQ(frame.size(), size_t(kWidth * kHeight * 4));
    const uint8_t* top = &frame[0];
    const uint8_t* bottom = &frame[size_t((kHeight - 1) * kWidth) * 4];
    // Pixels are four bytes in the order red, green, blue, alpha. memcmp is used because the
    // literals contain zero bytes, which would end a string comparison early.
    EXPECT_EQ(std::memcmp(top, "\x00\x00\xff\xff", 4), 0);
    EXPECT_EQ(std::memcmp(bottom, "\xff\x00\x00\xff", 4), 0);
    // These two rows meet at the edge: kHeight - 4 is GL row 3, the last red one, and kHeight - 5
    // is GL row 4, still blue.
    EXPECT_TRUE(colorNear(pixel(10, kHeight - 4), rgba(255, 0, 0)));
    EXPECT_TRUE(colorNear(pixel(10, kHeight - 5), rgba(0, 0, 255)));
    // Coordinates outside the frame give 0 instead of reading past the buffer.
    EXPECT_EQ(pixel(-1, 0), 0u);
    EXPECT_EQ(pixel(0, kHeight), 0u);
}

TEST_F(HostScreenTest, SecondScreenHasItsOwnSizeAndContext) {
    HostScreen::Settings settings;
    settings.width = 16;
    settings.height = 8;
    HostScreen* other = HostScreen::create(settings);
    ASSERT_NE(other, nullptr);
    // Keeps the second screen alive until the matching release() below.
    other->retain();
    ASSERT_TRUE(other->makeCurrent());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(other->readPixels().size(), size_t(16 * 8 * 4));
    EXPECT_TRUE(colorNear(other->readPixel(15, 7), rgba(0, 255, 0)));
    other->release();

    // The fixture's screen is untouched by the other context's clear.
    ASSERT_TRUE(screen()->makeCurrent());
    EXPECT_TRUE(colorNear(pixel(0, 0), rgba(0, 0, 0, 0)));
}

TEST_F(HostScreenTest, RejectsEmptySize) {
    HostScreen::Settings settings;
    settings.width = 0;
    EXPECT_EQ(HostScreen::create(settings), nullptr);
}

TEST_F(HostScreenTest, ExtensionLookupMatchesWholeNames) {
    const std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string first = all.substr(0, all.find(' '));
    EXPECT_TRUE(screen()->hasExtension(first));
    // A plain substring search would accept both the shortened name and the empty string, so these
    // two cases need a comparison of whole names.
    EXPECT_FALSE(screen()->hasExtension(first.substr(0, first.size() - 1)));
    EXPECT_FALSE(screen()->hasExtension(""));
    EXPECT_NE(HostScreen::getProcAddress("glBindVertexArrayOES"), nullptr);
}

} // namespace
