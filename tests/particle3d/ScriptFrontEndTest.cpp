// The particle script front end: tokens byte by byte, the parse tree's shapes and its
// messages, the abstract tree and its per-path cache, and the keyword tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Particle3DTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/particle3d/TSPUKeywords.h"
#include "tessera/particle3d/TSPUScriptLexer.h"
#include "tessera/particle3d/TSPUScriptParser.h"

namespace tessera {
namespace testing {
namespace {

// Tokens as "kind:lexeme@line", newlines shown as \n or \r.
std::vector<std::string> lexed(const std::string& text) {
    // The lexer fills the list with heap tokens that belong to the caller, so each one is deleted
    // once it has been turned into text.
    PUScriptTokenList tokens;
    PUScriptLexer().tokenize(text, "t.pu", tokens);
    std::vector<std::string> out;
    for (PUToken* token : tokens) {
        std::string lexeme = token->lexeme;
        // Only a token that is exactly one line-break character is rewritten. Breaks inside a
        // quoted token stay raw, as the multi-line quote case expects.
        if (lexeme == "\n") lexeme = "\\n";
        if (lexeme == "\r") lexeme = "\\r";
        out.push_back(std::to_string(token->type) + ":" + lexeme + "@" + std::to_string(token->line));
        EXPECT_EQ(token->file, "t.pu");
        delete token;
    }
    return out;
}

using Tokens = std::vector<std::string>;

struct LexCase {
    const char* what;
    std::string text;
    Tokens tokens;
};

TEST(PUScriptLexerTest, TokensByteByByte) {
    // Kinds: 0 {, 1 }, 2 :, 3 variable, 4 word, 5 quote, 6 newline.
    const LexCase cases[] = {
        {"LF, CRLF and CR each end one line", "a\nb\r\nc\rd", {"4:a@1", "6:\\n@1", "4:b@2", "6:\\r@2", "4:c@3", "6:\\r@3", "4:d@4"}},
        {"blank lines collapse to one newline", "a\n\n\r\n  \nb", {"4:a@1", "6:\\n@1", "4:b@5"}},
        {"a line comment also drops its line break", "rate 1 // note\nspeed 2\n",
         {"4:rate@1", "4:1@1", "4:speed@2", "4:2@2", "6:\\n@2"}},
        {"a comment starts only at a token's start", "12//x /ab a/b", {"4:12//x@1", "4:/ab@1", "4:a/b@1"}},
        {"a lone slash at the end is lost", "a /", {"4:a@1"}},
        {"a block comment ends at the first */", "a /* b */ c", {"4:a@1", "4:c@1"}},
        {"a slash right after */ opens a comment again", "a /* b *// c\nd", {"4:a@1", "4:d@2"}},
        {"an unclosed block comment swallows the rest", "a /* b\nc", {"4:a@1"}},
        {"braces and colons split words", "a:b{c}", {"4:a@1", "2::@1", "4:b@1", "0:{@1", "4:c@1", "1:}@1"}},
        {"a variable then a brace", "$v{", {"3:$v@1", "0:{@1"}},
        {"a brace before a letter starts a word", "{a }", {"4:{a@1", "1:}@1"}},
        {"an escaped quote loses its backslash", "\"a\\\"b\"", {"5:\"a\"b\"@1"}},
        {"a backslash before another byte stays", "\"a\\nb\"", {"5:\"a\\nb\"@1"}},
        {"two backslashes then a quote: the token goes on", "\"a\\\\\" b\"", {"5:\"a\" b\"@1"}},
        {"a quote's line is its closing quote's", "\"a\nb\" c", {"5:\"a\nb\"@2", "4:c@2"}},
        {"form feed and vertical tab belong to tokens", "a\fb\vc", {"4:a\fb\vc@1"}},
    };
    for (const LexCase& c : cases) {
        EXPECT_EQ(lexed(c.text), c.tokens) << c.what;
    }
}

TEST(PUScriptLexerTest, UnclosedQuoteIsDroppedWithItsMessage) {
    ::testing::internal::CaptureStdout();
    // The word before the open quote is kept; only the unfinished token is lost. The message goes
    // to standard output, not to the log, hence the stdout capture.
    const Tokens tokens = lexed("a \"open");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Exception\n");
    EXPECT_EQ(tokens, Tokens({"4:a@1"}));
}

// The parse tree as nested text: token(kind){children}.
std::string shape(const PUParseNode* node) {
    // The kind is printed as its number, so a changed order of the node kinds shows up in each
    // expected string.
    std::string out = node->token + "(" + std::to_string(node->type) + ")";
    if (!node->children.empty()) {
        out += "{";
        for (size_t i = 0; i < node->children.size(); ++i) {
            if (i > 0) out += " ";
            out += shape(node->children[i]);
            // Besides printing, the walk checks each child's link back to its parent, so all trees
            // passed through here have their links verified.
            EXPECT_EQ(node->children[i]->parent, node);
        }
        out += "}";
    }
    return out;
}

std::string parsed(const std::string& text, std::string* printed = nullptr) {
    PUScriptTokenList tokens;
    // Lexing happens before the capture starts, so the captured text holds the parser's messages
    // only.
    PUScriptLexer().tokenize(text, "t.pu", tokens);
    PUParseNodeList nodes;
    ::testing::internal::CaptureStdout();
    PUScriptParser().parse(nodes, tokens);
    const std::string output = ::testing::internal::GetCapturedStdout();
    // The string is overwritten even when nothing was printed, so a caller can reuse one variable
    // for several scripts.
    if (printed != nullptr) *printed = output;
    std::string out;
    for (PUParseNode* node : nodes) {
        if (!out.empty()) out += " | ";
        out += shape(node);
        // Only the top nodes are deleted here; the nodes below them are left to their parents.
        delete node;
    }
    for (PUToken* token : tokens) delete token;
    return out;
}

TEST(PUScriptParserTest, TreeShapes) {
    // Kinds: 0 variable, 1 assignment, 2 word, 3 import, 4 quote, 5 {, 6 }, 7 colon.
    EXPECT_EQ(parsed("emitter Box\n{\n    emission_rate 20\n}\n"),
              "emitter(2){Box(2) {(5){emission_rate(2){20(2)}} }(6)}");
    EXPECT_EQ(parsed("emitter Box {\n emission_rate 20 }"), "emitter(2){Box(2) {(5){emission_rate(2){20(2)}} }(6)}")
        << "a closing brace on the property's line";
    EXPECT_EQ(parsed("technique\n\n{\n}\n"), "technique(2){{(5) }(6)}") << "an unnamed block, brace on a later line";
    // The first word of a line becomes the node and the rest of the line its children, in order.
    EXPECT_EQ(parsed("position 1 2 3\n"), "position(2){1(2) 2(2) 3(2)}");
    EXPECT_EQ(parsed("a b : c \"d\" {\n}"), "a(2){b(2) :(7){c(2) \"d\"(4)} {(5) }(6)}") << "a colon keeps its quotes";
    EXPECT_EQ(parsed("name \"x y\" $v\n"), "name(2){x y(4) $v(0)}") << "a value's quotes go";
    // The quote, variable, brace and colon are skipped one after another until a word can start a
    // statement, which leaves a alone.
    EXPECT_EQ(parsed("\"q\" $v { : a\n"), "a(2)") << "a statement cannot start with these";
    EXPECT_EQ(parsed("}\nx"), "}(6) | x(2)") << "a stray right brace at the top";
    // set and import have node kinds of their own. The word from is consumed and leaves no node;
    // the source follows the target directly.
    EXPECT_EQ(parsed("set $v \"7\"\nimport \"t\" from s\n"),
              "set(1){$v(0) 7(4)} | import(3){t(4) s(2)}");
    EXPECT_EQ(parsed("a {\n b {"), "a(2){{(5){b(2){{(5)}}}") << "a script cut short leaves the tree open";
}

struct MessageCase {
    const char* fixture;
    const char* printed;
};

// The strings are compared whole, including whether they end in a line break, so a change of
// wording or punctuation in the parser has to be matched here.
TEST(PUScriptParserTest, EveryMessageExactlyAndWorkGoesOn) {
    const MessageCase cases[] = {
        {"unclosed_quote.pu", "Exception\n"},
        {"set_without_variable.pu", "Exception"},
        {"set_without_value.pu", "expected variable value at line 1 ScriptParser::parse\n"},
        {"import_without_target.pu", "Except,expected import target at line :1,ScriptParser::parse"},
        {"import_without_source.pu", "expected import source at line :1,ScriptParser::parse"},
        {"colon_without_identifier.pu", "expected object identifier at line 1 ScriptParser::parse\n"},
    };
    for (const MessageCase& c : cases) {
        // The fixture is compiled from a copy, because a path that is already in the compiler's
        // cache is not parsed again and would print nothing.
        ScriptText copy(readAll(particle3dFixture(std::string("parser/") + c.fixture)), c.fixture);
        ::testing::internal::CaptureStdout();
        const PUAbstractNodeList* nodes = copy.compile();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << c.fixture;
        EXPECT_NE(nodes, nullptr) << c.fixture << ": the compile goes on";
    }
}

TEST(PUScriptParserTest, SetOrImportAtTheEndReadsNothingPastIt) {
    std::string printed;
    EXPECT_EQ(parsed("a\n{\n}\nset", &printed), "a(2){{(5) }(6)} | set(1)");
    EXPECT_EQ(printed, "Exceptionexpected variable value at line 4 ScriptParser::parse\n");
    EXPECT_EQ(parsed("import", &printed), "import(3)");
    EXPECT_EQ(printed, "Except,expected import target at line :1,ScriptParser::parse"
                       "expected import source at line :1,ScriptParser::parse");
    // Here the target exists and just the source is missing, so the import node keeps its one
    // child.
    EXPECT_EQ(parsed("import a", &printed), "import(3){a(2)}");
    // The same endings go through the whole compiler, which must still return a tree. The output
    // is captured only to keep it out of the test log.
    for (const char* fixture : {"parser/set_at_end.pu", "parser/import_at_end.pu"}) {
        ScriptText copy(readAll(particle3dFixture(fixture)));
        ::testing::internal::CaptureStdout();
        EXPECT_NE(copy.compile(), nullptr) << fixture;
        ::testing::internal::GetCapturedStdout();
    }
}

TEST(PUScriptCompilerTest, ObjectsPropertiesAndAtoms) {
    ScriptText script("system s\n{\n technique t extra \"q\" : base\n {\n  rate 2 3\n }\n \"n\" {\n }\n}\n");
    const PUAbstractNodeList* nodes = script.compile();
    ASSERT_NE(nodes, nullptr);
    // The quoted word and its "{" are ignored; their "}" closes the system, and the
    // system's own "}" is left over at the top.
    ASSERT_EQ(nodes->size(), 2u);
    // The surplus right brace at the top level is not an error; it becomes an atom of its own
    // after the system.
    EXPECT_EQ((*nodes)[1]->type, ANT_ATOM);
    PUObjectAbstractNode* system = objectAt(*nodes, 0);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->cls, "system");
    EXPECT_EQ(system->name, "s");
    EXPECT_EQ(system->getValue(), "system") << "an object's value is its class word";
    EXPECT_EQ(system->parent, nullptr);
    EXPECT_EQ(system->file, script.path());
    ASSERT_EQ(system->children.size(), 1u);
    PUObjectAbstractNode* technique = objectAt(system->children, 0);
    ASSERT_NE(technique, nullptr);
    EXPECT_EQ(technique->parent, system);
    EXPECT_EQ(technique->line, 3u);
    // Values: the words up to the brace, whatever their kind; the colon's names drop.
    ASSERT_EQ(technique->values.size(), 3u);
    EXPECT_EQ(technique->values[0]->getValue(), "extra");
    EXPECT_EQ(technique->values[1]->getValue(), "q");
    // The colon itself stays as the last value, while base, which the parser puts below the colon,
    // is not carried over.
    EXPECT_EQ(technique->values[2]->getValue(), ":");
    PUPropertyAbstractNode* rate = propertyAt(technique->children, 0);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->getValue(), "rate");
    ASSERT_EQ(rate->values.size(), 2u);
    EXPECT_EQ(rate->values[1]->type, ANT_ATOM);
    EXPECT_EQ(rate->values[1]->getValue(), "3");
    EXPECT_EQ(rate->values[1]->parent, rate);

    ScriptText quoted("technique \"named\" {\n}\n");
    nodes = quoted.compile();
    ASSERT_NE(nodes, nullptr);
    PUObjectAbstractNode* unnamed = objectAt(*nodes, 0);
    ASSERT_NE(unnamed, nullptr);
    // Only an unquoted word directly after the class becomes the name, so the name stays empty and
    // the text moves to the values.
    EXPECT_EQ(unnamed->name, "") << "a quoted name is a value";
    ASSERT_EQ(unnamed->values.size(), 1u);
    EXPECT_EQ(unnamed->values[0]->getValue(), "named");

    // A node whose only child is a right brace is a property.
    PUParseNode lonely;
    lonely.token = "lonely";
    // The brace is allocated on the heap because it is handed over to lonely, which stays on the
    // stack.
    auto* brace = new PUParseNode();
    brace->token = "}";
    brace->type = PARSE_RBRACE;
    lonely.children.push_back(brace);
    // compileNodes stores its result under the given path although no such file exists. The
    // compile call after it can only find the tree in the cache, which is why first comes back
    // false.
    ASSERT_TRUE(PUScriptCompiler::getInstance()->compileNodes({&lonely}, quoted.dir() + "/handmade"));
    bool first = false;
    nodes = PUScriptCompiler::getInstance()->compile(quoted.dir() + "/handmade", first);
    ASSERT_NE(nodes, nullptr);
    EXPECT_FALSE(first);
    ASSERT_NE(propertyAt(*nodes, 0), nullptr);
    // The brace is not dropped: it becomes the property's single value.
    EXPECT_EQ(propertyAt(*nodes, 0)->values.size(), 1u);
    // An empty node list counts as a failure.
    EXPECT_FALSE(PUScriptCompiler::getInstance()->compileNodes({}, quoted.dir() + "/none"));
}

TEST(PUScriptCompilerTest, CachePerPathAndFailures) {
    ScriptText script("system once\n{\n}\n");
    bool first = false;
    const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compile(script.path(), first);
    ASSERT_NE(nodes, nullptr);
    EXPECT_TRUE(first);
    // The file changes on disk but the path does not, so the cached tree must come back: the same
    // pointer, with the old name once. An edited script is not picked up while its path is cached.
    writeAll(script.path(), "system changed\n{\n}\n");
    const PUAbstractNodeList* again = PUScriptCompiler::getInstance()->compile(script.path(), first);
    EXPECT_EQ(again, nodes);
    EXPECT_FALSE(first) << "the second compile reads nothing";
    EXPECT_EQ(objectAt(*again, 0)->name, "once");

    ScriptText empty("// only a comment\n");
    // A file that yields no nodes gives null, not an empty list. No entry is stored, so the
    // rewritten file at the same path can still be compiled.
    EXPECT_EQ(empty.compile(), nullptr);
    writeAll(empty.path(), "system late\n{\n}\n");
    ASSERT_NE(empty.compile(), nullptr) << "a failed file gets no cache entry";
    EXPECT_EQ(PUScriptCompiler::getInstance()->compile(script.dir() + "/missing.pu", first), nullptr);

    // A clone is detached from the tree and belongs to the caller, who deletes it. The lists
    // returned by compile stay with the compiler and are not deleted here.
    PUObjectAbstractNode* copy = static_cast<PUObjectAbstractNode*>(objectAt(*nodes, 0)->clone());
    EXPECT_EQ(copy->name, "once");
    EXPECT_EQ(copy->parent, nullptr);
    delete copy;
}

TEST(PUScriptCompilerTest, NestingPastTheLimitFailsWithALogLine) {
    std::string deep;
    // All blocks stay open, so the depth reaches 100000. The compile has to stop at its limit and
    // return null instead of following the nesting down.
    for (int i = 0; i < 100000; ++i) deep += "a {\n";
    ScriptText tooDeep(deep);
    LogCapture log;
    EXPECT_EQ(tooDeep.compile(), nullptr);
    EXPECT_TRUE(log.contains("deeper than 256 levels"));

    std::string allowed;
    // The limit is inclusive: exactly MAX_BLOCK_DEPTH nested blocks, each one closed again, must
    // still compile.
    for (int i = 0; i < PUScriptCompiler::MAX_BLOCK_DEPTH; ++i) allowed += "a {\n";
    for (int i = 0; i < PUScriptCompiler::MAX_BLOCK_DEPTH; ++i) allowed += "}\n";
    ScriptText limit(allowed);
    EXPECT_NE(limit.compile(), nullptr);
}

// Same tree, same lines, whatever the line endings.
std::string outline(const PUAbstractNodeList& nodes) {
    std::string out;
    for (const PUAbstractNode* node : nodes) {
        out += node->getValue() + "@" + std::to_string(node->line) + " ";
        if (node->type == ANT_OBJECT) out += "{" + outline(static_cast<const PUObjectAbstractNode*>(node)->children) + "}";
        if (node->type == ANT_PROPERTY) out += "(" + outline(static_cast<const PUPropertyAbstractNode*>(node)->values) + ")";
    }
    return out;
}

TEST(PUScriptCompilerTest, CrlfAndCrCopiesGiveTheSameTree) {
    bool first = false;
    const PUAbstractNodeList* lf = PUScriptCompiler::getInstance()->compile(particle3dFixture("scripts/flame.pu"), first);
    ASSERT_NE(lf, nullptr);
    for (const char* copy : {"scripts/crlf/flame.pu", "scripts/cr/flame.pu"}) {
        const std::string text = readAll(particle3dFixture(copy));
        // Guards the fixtures themselves: the cr copy must contain no line feed at all and the
        // crlf copy must contain some. If a tool had converted the line endings, the comparison
        // below would prove nothing.
        ASSERT_EQ(text.find('\n') == std::string::npos, std::string(copy).find("/cr/") != std::string::npos);
        const PUAbstractNodeList* other = PUScriptCompiler::getInstance()->compile(particle3dFixture(copy), first);
        ASSERT_NE(other, nullptr) << copy;
        // Lines are part of the outline, so CRLF must count as one break and a lone CR as a full
        // one.
        EXPECT_EQ(outline(*other), outline(*lf)) << copy;
    }
}

TEST(PUKeywordTest, TableLayout) {
    struct Slot {
        unsigned position;
        const char* word;
    };
    const Slot slots[] = {
        {1, "group_mask"}, {16, "velocity"}, {27, "material"}, {41, "point"}, {97, "emission_rate"},
        {102, "start_texture_coords_range"}, {103, "end_texture_coords_range"}, {137, "dyn_oscillate"},
        {246, "point"}, {323, "start_texture_coords_range"}, {324, "end_texture_coords_range"},
        {344, "force_affector"}, {380, "Box"}, {381, "Sphere"}, {382, "Capsule"}, {420, "scene_mesh_name"},
        {423, "scene_node_position"}, {0, ""}, {424, ""}, {999, ""}, {1000, ""},
    };
    // A word may sit at more than one position, as point does at 41 and 246, so code has to use
    // the position it means and cannot look one up from the word. Slot 0 and positions from 424 on
    // read as empty, with no failure for large numbers.
    for (const Slot& slot : slots) EXPECT_EQ(puKeyword(slot.position), slot.word) << slot.position;
    int filled = 0;
    for (unsigned i = 0; i < PU_KEYWORD_SLOTS; ++i) filled += puKeyword(i).empty() ? 0 : 1;
    // Counting the filled slots catches a word added or lost at a position the table above does
    // not sample.
    EXPECT_EQ(filled, 423);
    EXPECT_NE(puKeyword(41), "Point") << "exact case";

    const char* const material[] = {"technique", "pass", "lighting", "ambient", "diffuse", "specular", "emissive",
                                    "scene_blend", "depth_check", "depth_write", "texture_unit", "texture",
                                    "tex_address_mode", "on", "off", "add", "alpha_blend", "colour_blend",
                                    "modulate", "replace", "src_colour", "one", "zero", "dest_colour", "repeat",
                                    "clamp", "mirror"};
    // The sizes must agree before the loop runs, since it uses the table's count to index this
    // local array.
    ASSERT_EQ(sizeof(material) / sizeof(material[0]), PU_MATERIAL_KEYWORD_COUNT);
    for (unsigned i = 0; i < PU_MATERIAL_KEYWORD_COUNT; ++i) EXPECT_EQ(puMaterialKeyword(i), material[i]);
    // The 27 words occupy indices 0 to 26, so 27 is the first one past the end and must give an
    // empty string.
    EXPECT_EQ(puMaterialKeyword(27), "");
}

} // namespace
} // namespace testing
} // namespace tessera
