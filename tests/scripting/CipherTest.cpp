/*
 * Checks that scripts enciphered by the Python tool can be read back, first by xxteaDecipher alone
 * and then by the engine's script loading. The direct tests run the tool through the shell, cut
 * the sign off its output and decipher the rest. The engine tests set key and sign on the Lua
 * stack, then load files with require or executeScriptFile and look at the result or the error
 * text. Tests that need the tool skip themselves when the interpreter cannot be opened.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "LuaTestHost.h"
#include "support/TempDir.h"
#include "tessera/scripting/lua-bindings/manual/TSXXTEA.h"

namespace tessera {
namespace testing {
namespace {

const std::string kSourceDir = TESSERA_TEST_FIXTURES "/../../..";
const std::string kTool = kSourceDir + "/tools/encipher-scripts";
const char kPython[] = "/usr/bin/python3";
// Test-only cipher settings; the product's come from the build configuration.
const char kKey[] = "test-key-0123456789abcdefXYZ";  // 28 bytes: only the first 16 count
// Seven characters, a length the tests below repeat as a literal 7 when they cut the sign off or
// pass it on.
const char kSign[] = "TSTSIGN";

bool havePython() {
    std::FILE* f = std::fopen(kPython, "r");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// Enciphers `plain` with the tool; returns the file's bytes ("" when the tool failed).
std::string encipherWithTool(const TempDir& dir, const std::string& plain, const std::string& key,
                             const std::string& sign) {
    writeAll(dir.path() + "/plain.bin", plain);
    writeAll(dir.path() + "/key.bin", key);
    std::string command = std::string(kPython) + " " + kTool + " --key-file " + dir.path() + "/key.bin --sign " +
                          sign + " " + dir.path() + "/plain.bin " + dir.path() + "/cipher.bin";
    // A tool failure gives an empty string, which cannot match the sign the caller compares next.
    if (std::system(command.c_str()) != 0) return "";
    return readAll(dir.path() + "/cipher.bin");
}

// Success is reported through ok, taken from the returned pointer, so a failure is not mistaken
// for an empty text.
std::string decipher(const std::string& cipher, const std::string& key, bool* ok) {
    unsigned length = 0;
    unsigned char* plain = xxteaDecipher(reinterpret_cast<const unsigned char*>(cipher.data()),
                                         static_cast<unsigned>(cipher.size()),
                                         reinterpret_cast<const unsigned char*>(key.data()),
                                         static_cast<unsigned>(key.size()), &length);
    *ok = plain != nullptr;
    // Built with the explicit length, since a plain text may hold zero bytes, as "x\0y\xff" does.
    std::string text = plain ? std::string(reinterpret_cast<char*>(plain), length) : "";
    if (plain != nullptr) {
        // Reads one byte past the text: the buffer must be one longer than length and end in zero.
        EXPECT_EQ(plain[length], 0) << "terminating zero";
    }
    // The caller owns the buffer, and freeing null after a failure does nothing.
    std::free(plain);
    return text;
}

TEST(CipherTest, ToolMatchesThePublishedVector) {
    if (!havePython()) GTEST_SKIP() << "no " << kPython;
    // The comparison happens in the script; only its exit status comes back.
    std::string command = std::string(kPython) + " " + TESSERA_TEST_FIXTURES "/../xxtea_vector_check.py " + kTool;
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(CipherTest, DeciphersWhatThePythonToolEnciphers) {
    if (!havePython()) GTEST_SKIP() << "no " << kPython;
    TempDir dir("cipher");
    // The cipher is the text rounded up to 4-byte words plus one word for its length. So 5 bytes
    // take 2 + 1 words, 12 bytes, and the last case's 1003 bytes take 251 + 1 words, 1008 bytes.
    struct Case {
        std::string plain;
        size_t cipherBytes;
    } cases[] = {
        {"abcd", 8}, {"abcde", 12}, {"abcdefgh", 12}, {"a", 8},
        {std::string("x\0y\xff", 4), 8}, {std::string(1000, 'q') + "end", 1008},
    };
    for (const Case& c : cases) {
        std::string file = encipherWithTool(dir, c.plain, kKey, kSign);
        // The sign stands unenciphered at the front and must be removed before deciphering.
        ASSERT_EQ(file.compare(0, 7, kSign), 0);
        std::string cipher = file.substr(7);
        EXPECT_EQ(cipher.size(), c.cipherBytes) << c.plain.size();
        bool ok = false;
        EXPECT_EQ(decipher(cipher, std::string(kKey, 16), &ok), c.plain);
        EXPECT_TRUE(ok);
        EXPECT_EQ(decipher(cipher, kKey, &ok), c.plain) << "the full key and its first 16 bytes agree";
        decipher(cipher, "another key 0123", &ok);
        EXPECT_FALSE(ok) << "a wrong key fails the length check";
    }
}

TEST(CipherTest, ShortKeysAreZeroFilled) {
    if (!havePython()) GTEST_SKIP() << "no " << kPython;
    TempDir dir("cipher");
    std::string file = encipherWithTool(dir, "short key", "abc", kSign);
    bool ok = false;
    // The explicit length 16 keeps the thirteen zeros, which a string built from the bare literal
    // would lose.
    EXPECT_EQ(decipher(file.substr(7), std::string("abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), &ok), "short key");
    EXPECT_EQ(decipher(file.substr(7), "abc", &ok), "short key");
}

TEST(CipherTest, OneWordOrNothingNeverDeciphers) {
    bool ok = true;
    // The shortest cipher is two words, one of text and one for the length, so even the four bytes
    // of "abcd" are too few.
    for (const std::string& cipher : {std::string(""), std::string("a"), std::string("abcd")}) {
        decipher(cipher, kKey, &ok);
        EXPECT_FALSE(ok) << cipher.size();
    }
}

class EncipheredScriptTest : public LuaEngineTest {};

TEST_F(EncipheredScriptTest, RequireRunsEncipheredModulesAndRejectsBadOnes) {
    if (!havePython()) GTEST_SKIP() << "no " << kPython;
    TempDir dir("cipher-require");
    writeAll(dir.path() + "/src/game/main.lua", "return 'secret ran'");
    writeAll(dir.path() + "/key.bin", kKey);
    std::string command = std::string(kPython) + " " + kTool + " --key-file " + dir.path() + "/key.bin --sign " +
                          kSign + " " + dir.path() + "/src " + dir.path() + "/out";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Replaces the whole search path, so require cannot find the plain source under src.
    run("package.path = '" + dir.path() + "/out/?.lua'");

    // Without the cipher the file does not compile; the error names it.
    run("ok, err = pcall(require, 'game.main')");
    EXPECT_NE(globalString("err").find("game/main.lua"), std::string::npos) << globalString("err");

    // The size is reduced by one to leave the literal's terminating zero out of the key.
    stack->setCipherKeyAndSign(kKey, static_cast<int>(sizeof(kKey) - 1), kSign, 7);
    run("result = require 'game.main'");
    EXPECT_EQ(globalString("result"), "secret ran");

    // A wrong key must not run as an empty chunk: it raises naming the file.
    stack->setCipherKeyAndSign("wrong key wrong key 1234", 24, kSign, 7);
    // Without clearing the loaded entry, require would return the cached result and never read the
    // file with the wrong key.
    run("package.loaded['game.main'] = nil ok, err = pcall(require, 'game.main')");
    EXPECT_NE(globalString("err").find("cannot decipher"), std::string::npos) << globalString("err");
    EXPECT_NE(globalString("err").find("game/main.lua"), std::string::npos) << globalString("err");
}

TEST_F(EncipheredScriptTest, SignWithTooLittleAfterItIsAnErrorNotAnEmptyScript) {
    TempDir dir("cipher-short");
    stack->setCipherKeyAndSign(kKey, 24, kSign, 7);
    // Zero, one and four bytes after the sign all stay below the two-word minimum.
    for (const std::string& tail : {std::string(""), std::string("1"), std::string("1234")}) {
        writeAll(dir.path() + "/short.lua", kSign + tail);
        run("errors = {} function __G__TRACKBACK__(m) errors[#errors + 1] = m end");
        // The call returns 0 and leaves its message on the stack, where the next lines read it.
        EXPECT_EQ(stack->executeScriptFile((dir.path() + "/short.lua").c_str()), 0);
        ASSERT_GE(lua_gettop(L), 1);
        std::string message = lua_tostring(L, -1);
        EXPECT_NE(message.find("cannot decipher script '" + dir.path() + "/short.lua'"), std::string::npos)
            << message;
        // Drops this round's message, so the next round cannot pass by reading a stale one.
        stack->clearStack();
    }
    // Shorter than the sign: compiled as it stands.
    writeAll(dir.path() + "/tiny.lua", "x=1");
    // Three bytes cannot contain the seven-byte sign, so the file runs as plain Lua although a
    // cipher is still set.
    EXPECT_EQ(engine->executeScriptFile((dir.path() + "/tiny.lua").c_str()), 0);
    EXPECT_EQ(globalNumber("x"), 1);
}

} // namespace
} // namespace testing
} // namespace tessera
