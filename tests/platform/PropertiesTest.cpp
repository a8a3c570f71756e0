/*
 * Parses small property files into trees of namespaces and checks line rules, inheritance,
 * variables, typed getters, cursors and copying. Most tests write their text to a numbered file in
 * a temporary directory, load it by URL and own the root through a unique_ptr; namespaces found
 * inside belong to that root and must not outlive it. The two listing helpers walk the tree's own
 * cursors, so calling them moves the state that getNextProperty and getNextNamespace depend on.
 * Many cases pin how odd input is read, so a parser change that looks harmless can fail here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tessera/platform/TSProperties.h"

#include "support/TempDir.h"

using tessera::Mat4;
using tessera::Properties;
using tessera::Quaternion;
using tessera::Vec2;
using tessera::Vec3;
using tessera::Vec4;

namespace {

// The macro must expand to a string literal, because it is joined to the path by literal
// concatenation.
const std::string kMaterial = TESSERA_TEST_FIXTURES "/properties/shiny.material";

using Tree = std::unique_ptr<Properties>;

class PropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_tmp.path().empty());
        _dir = _tmp.path();
    }
    // Writes `text` to a file of its own and returns its path.
    std::string write(const std::string& text) {
        // The counter gives each call its own file, so a test can parse several texts without one
        // overwriting another.
        std::string path = _dir + "/" + std::to_string(_files++) + ".properties";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the caller loads the path.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    Tree parse(const std::string& text, const std::string& nsPath = std::string()) {
        std::string url = write(text);
        if (!nsPath.empty()) url += "#" + nsPath;
        return Tree(Properties::createNonRefCounted(url));
    }

    tessera::testing::TempDir _tmp{"tessera-properties"};
    std::string _dir;
    int _files = 0;
};

// Rewinds first, so the result does not depend on where earlier calls left the cursor. Names are
// listed in stored order, and repeated names appear once for each entry.
std::vector<std::string> propertyNames(Properties* p) {
    std::vector<std::string> names;
    p->rewind();
    while (const char* n = p->getNextProperty()) names.push_back(n);
    return names;
}

// Gives "name:id" for each direct child. A namespace without an id ends in a bare colon, such as
// "plain:".
std::vector<std::string> childIds(Properties* p) {
    std::vector<std::string> ids;
    p->rewind();
    while (Properties* c = p->getNextNamespace()) ids.push_back(std::string(c->getNamespace()) + ":" + c->getId());
    return ids;
}

using Names = std::vector<std::string>;

} // namespace

TEST_F(PropertiesTest, MaterialInheritsAndOverlays) {
    Tree root(Properties::createNonRefCounted(kMaterial));
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->getNamespace(), "");
    EXPECT_STREQ(root->getId(), "");
    EXPECT_EQ(childIds(root.get()), (Names{"material:base", "material:shiny"}));  // the comment hid one

    // The one-argument lookup matches ids, not namespace names, and searches nested namespaces
    // too.
    Properties* shiny = root->getNamespace("shiny");
    ASSERT_NE(shiny, nullptr);
    EXPECT_EQ(propertyNames(shiny), (Names{"diffuse", "specular"}));
    EXPECT_EQ(childIds(shiny), (Names{"technique:lit", "technique:extra"}));

    // The two false arguments ask for a match by id among direct children only.
    Properties* pass = shiny->getNamespace("lit", false, false)->getNamespace("main");
    ASSERT_NE(pass, nullptr);
    // The pass is a merge of base and derived: "blend" is true in the base and false here, and
    // "gloss" exists only here.
    EXPECT_STREQ(pass->getString("shader"), "shaders/lit.vert");
    EXPECT_FALSE(pass->getBool("blend"));
    EXPECT_EQ(pass->getInt("gloss"), 8);
    // The inherited pass still reads the base material's variables.
    EXPECT_STREQ(pass->getString("color"), "0.5");

    // The base itself is untouched.
    Properties* basePass = root->getNamespace("base")->getNamespace("main");
    // Merging has to work on a copy of the base, or the derived values would show up here.
    EXPECT_TRUE(basePass->getBool("blend"));
    EXPECT_FALSE(basePass->exists("gloss"));

    // A pass only the derived material has: its variable is not in scope there.
    Properties* glow = shiny->getNamespace("glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_STREQ(glow->getString("level", "none"), "none");
}

// The part after "#" is a path of ids with one step per level, and the result is the chosen
// namespace alone, owned by the caller.
TEST_F(PropertiesTest, UrlPathPicksOneNamespace) {
    Tree pass(Properties::createNonRefCounted(kMaterial + "#shiny/lit/main"));
    ASSERT_TRUE(pass);
    EXPECT_STREQ(pass->getNamespace(), "pass");
    EXPECT_STREQ(pass->getId(), "main");
    EXPECT_EQ(pass->getInt("gloss"), 8);

    // A "#" with no path after it gives the root, the same as a URL without one.
    Tree root(Properties::createNonRefCounted(kMaterial + "#"));
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->getNamespace(), "");

    EXPECT_EQ(Properties::createNonRefCounted(""), nullptr);
    EXPECT_EQ(Properties::createNonRefCounted(kMaterial + "#main"), nullptr);  // ids match level by level
    EXPECT_EQ(Properties::createNonRefCounted(kMaterial + "#shiny/"), nullptr);
    // A file that cannot be opened gives an empty tree, not null, so a null check does not detect
    // it. Null comes from an empty URL or a path that matches nothing.
    Tree missing(Properties::createNonRefCounted(_dir + "/no-such-file"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->getNextNamespace(), nullptr);
    EXPECT_EQ(missing->getNextProperty(), nullptr);
}

TEST_F(PropertiesTest, HeaderForms) {
    // "lit" names a parent that appears later in the file, so inheritance has to be resolved after
    // all namespaces are read. The "{" may also follow its header after blank lines.
    Tree t = parse("technique lit : base\n{\n  a = 1\n}\n"
                   "technique base\n\n\n   {\n  b = 2\n}\n"
                   "plain {}\n"
                   "after = 3\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(childIds(t.get()), (Names{"technique:lit", "technique:base", "plain:"}));
    Properties* lit = t->getNamespace("lit");
    EXPECT_EQ(lit->getInt("a"), 1);
    EXPECT_EQ(lit->getInt("b"), 2);  // inherited from base by its id after ":"
    // Passing true matches the namespace name, which is the only way to find "plain", as it has no
    // id.
    EXPECT_EQ(t->getNamespace("plain", true)->getNextProperty(), nullptr);
    EXPECT_EQ(propertyNames(t.get()), (Names{"after"}));
}

// "{}" closes a namespace at once only when it ends the line.
TEST_F(PropertiesTest, HeaderWithEmptyBodyAndComment) {
    // Not the line's last character: the namespace opens and takes the lines up to "}".
    Tree t = parse("box a {} // note\n  x = 1\n}\ny = 2\n");
    Properties* box = t->getNamespace("a");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(propertyNames(box), (Names{"x"}));
    EXPECT_EQ(propertyNames(t.get()), (Names{"y"}));
}

TEST_F(PropertiesTest, CommentsAndLineRules) {
    struct Case {
        const char* text;
        Names rootProperties;
    };
    // Each text is paired with the property names the root must end up with; a name that is
    // missing was swallowed by a comment or lost when reading stopped.
    const Case cases[] = {
        // "/*" with "*/" on the same line stays open until a line begins or ends with "*/".
        {"/* one */\nhidden = 1\n*/\nshown = 1\n", {"shown"}},
        {"/*\nhidden = 1\n  x */  \nshown = 1\n", {"shown"}},
        {"a = 1 // not a comment here\n// b = 2\n", {"a"}},
        // Names repeat; "=" characters after the first stay in the value.
        {"k = 1\nk = 2\n==eq = a=b\n", {"k", "k", "eq"}},
        // Nothing after "=" ends the namespace; only spaces give an empty value.
        {"a = 1\nb =\nc = 3\n", {"a"}},
        {"a = 1\nb =   \nc = 3\n", {"a", "b", "c"}},
        // A bare word or word pair is a property; a header without "{" is too.
        {"word\npair value here\n", {"word", "pair"}},
        // "}" at the root ends the file.
        {"a = 1\n}\nb = 2\n", {"a"}},
    };
    for (const Case& c : cases) {
        Tree t = parse(c.text);
        ASSERT_TRUE(t);
        EXPECT_EQ(propertyNames(t.get()), c.rootProperties) << c.text;
    }
    // Leading "=" signs are skipped before the name, so "==eq = a=b" is the name "eq" with the
    // value "a=b". A word pair splits at its first space.
    Tree t = parse("==eq = a=b\nb =   \npair value here\n");
    EXPECT_STREQ(t->getString("eq"), "a=b");
    EXPECT_STREQ(t->getString("b"), "");
    EXPECT_STREQ(t->getString("pair"), "value here");
}

TEST_F(PropertiesTest, CommentBetweenHeaderAndBraceMakesAProperty) {
    Tree t = parse("outer\n{\n  technique lit\n  // why\n  {\n  inner = 1\n}\nlast = 2\n");
    Properties* outer = t->getNamespace("outer", true);
    ASSERT_NE(outer, nullptr);
    // With a comment as the next line instead of "{", the header is read as a property:
    // "technique" with the value "lit".
    EXPECT_STREQ(outer->getString("technique"), "lit");
    // The lone "{" ended "outer"; what follows belongs to the root.
    EXPECT_EQ(outer->getNextNamespace(), nullptr);
    // The "}" after "inner" now closes the root, so "last" is not read.
    EXPECT_EQ(propertyNames(t.get()), (Names{"inner"}));
}

TEST_F(PropertiesTest, EndingANamespaceEarlyHandsTheRestToItsParent) {
    Tree t = parse("a\n{\n  x = 1\n  y =\n  z = 2\n}\nw = 3\n");
    // "y =" has nothing after the sign, so it closes "a" and is not stored itself.
    EXPECT_EQ(propertyNames(t->getNamespace("a", true)), (Names{"x"}));
    // "z" is read by the root; the "}" after it then ends the file.
    EXPECT_EQ(propertyNames(t.get()), (Names{"z"}));
}

// The line is 4 + 3000 characters. Its first 2047 hold "k = " and 2043 of the v's, which leaves
// 957 for the second line.
TEST_F(PropertiesTest, LongLinesSplit) {
    std::string value(3000, 'v');
    Tree t = parse("k = " + value + "\n");
    // The first 2047 characters make one line, the rest a bare word of its own.
    EXPECT_EQ(std::string(t->getString("k")), std::string(2043, 'v'));
    // An empty string, not null, shows that the leftover became a property without a value.
    EXPECT_STREQ(t->getString(std::string(957, 'v').c_str()), "");
}

TEST_F(PropertiesTest, TypeDetection) {
    std::string sixteen = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";
    Tree t = parse("v2 = 1,2\nv4 = 1,2,3,4\nm = " + sixteen +
                   "\nn = -12.5\ntrail = 3.\nbad = 12.5.1\nlead = .5\nexp = 1e3\nfive = 1,2,3,4,5\ntext = abc\n");
    struct Case {
        const char* name;
        Properties::Type type;
    };
    // Commas decide the vector types: one, three and fifteen give VECTOR2, VECTOR4 and MATRIX,
    // while four fit no type and give STRING. A NUMBER starts with a digit after an optional minus
    // and has at most one point, so ".5" and "1e3" stay strings.
    const Case cases[] = {
        {"v2", Properties::VECTOR2}, {"v4", Properties::VECTOR4}, {"m", Properties::MATRIX},
        {"n", Properties::NUMBER},   {"trail", Properties::NUMBER}, {"bad", Properties::STRING},
        {"lead", Properties::STRING}, {"exp", Properties::STRING}, {"five", Properties::STRING},
        {"text", Properties::STRING}, {"absent", Properties::NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(t->getType(c.name), c.type) << c.name;
}

TEST_F(PropertiesTest, TypedGetters) {
    Tree t = parse("b = True\nt = true\ni = 42abc\nf = 2.5\nl = 9000000000\nv2 = 1, 2\nv3 = 1,2,3\n"
                   "v4 = 1,2,3,4\nbadv = 1;2\nm = 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\nshort = 1,2\n"
                   "rot = 0,0,1,90\nc3 = #FF8000\nc4 = #FF800040\nc3short = #FF80\nword = x\n");
    // Only the exact text "true" counts as true. The default stands in for a missing property, not
    // for an unrecognised value, so "True" gives false here.
    EXPECT_FALSE(t->getBool("b", true));
    EXPECT_TRUE(t->getBool("t"));
    EXPECT_TRUE(t->getBool("absent", true));
    // Leading digits are taken and the rest is ignored; text without any gives 0.
    EXPECT_EQ(t->getInt("i"), 42);
    EXPECT_EQ(t->getInt("word"), 0);
    EXPECT_EQ(t->getInt("absent"), 0);
    EXPECT_FLOAT_EQ(t->getFloat("f"), 2.5f);
    // The value does not fit in 32 bits, so this check needs a platform whose long has 64.
    EXPECT_EQ(t->getLong("l"), 9000000000L);

    // Starts at 9 so that a getter that left its output alone would be noticed. A failed vector
    // read must overwrite the output with zeros.
    Vec2 v2(9, 9);
    EXPECT_TRUE(t->getVec2("v2", &v2));
    EXPECT_EQ(v2, Vec2(1, 2));
    EXPECT_FALSE(t->getVec2("badv", &v2));
    EXPECT_EQ(v2, Vec2(0, 0));
    Vec3 v3;
    EXPECT_TRUE(t->getVec3("v3", &v3));
    EXPECT_EQ(v3, Vec3(1, 2, 3));
    Vec4 v4(9, 9, 9, 9);
    EXPECT_TRUE(t->getVec4("v4", &v4));
    EXPECT_EQ(v4, Vec4(1, 2, 3, 4));
    EXPECT_FALSE(t->getVec4("absent", &v4));
    EXPECT_EQ(v4, Vec4(0, 0, 0, 0));

    Mat4 m;
    EXPECT_TRUE(t->getMat4("m", &m));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], float(i + 1));  // storage order as written
    EXPECT_FALSE(t->getMat4("short", &m));
    // A failed matrix read leaves the identity, not zeros.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], Mat4::IDENTITY.m[i]);

    Quaternion q;
    EXPECT_TRUE(t->getQuaternionFromAxisAngle("rot", &q));
    // The axis is z and the angle 90 degrees. A quaternion stores half the angle, so z is sin 45
    // and w is cos 45, both the square root of one half.
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6);
    q.set(1, 2, 3, 4);
    // "v3" has three numbers where an axis and angle need four, so the read fails and resets the
    // output to the identity rotation.
    EXPECT_FALSE(t->getQuaternionFromAxisAngle("v3", &q));
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);

    Vec3 c3;
    EXPECT_TRUE(t->getColor("c3", &c3));
    EXPECT_FLOAT_EQ(c3.x, 1.0f);
    // Hex 80 is 128, and 128 / 255 is about 0.50196.
    EXPECT_NEAR(c3.y, 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(c3.z, 0.0f);
    EXPECT_FALSE(t->getColor("c3short", &c3));
    EXPECT_EQ(c3, Vec3(0, 0, 0));
    EXPECT_FALSE(t->getColor("c4", &c3));  // nine characters are a four-component colour
    Vec4 c4;
    EXPECT_TRUE(t->getColor("c4", &c4));
    EXPECT_NEAR(c4.w, 64 / 255.0f, 1e-6);
    // The length is right but the digits are not hexadecimal, so the length alone is not enough to
    // accept a colour.
    EXPECT_FALSE(Properties::parseColor("#GGGGGG", &c3));
    EXPECT_FALSE(Properties::parseVec3(nullptr, &c3));
}

TEST_F(PropertiesTest, Variables) {
    Tree t = parse("${color} = red\n${size} = 1\n"
                   "outer\n{\n  ${size} = 2\n  ${inner} = blue\n  a = ${color}\n  b = ${size}\n  c = ${none}\n"
                   "  d = ${}x}\n  e = $\n}\n");
    Properties* outer = t->getNamespace("outer", true);
    ASSERT_NE(outer, nullptr);
    // "color" is not set in "outer", so the lookup climbs to the root.
    EXPECT_STREQ(outer->getString("a"), "red");
    // A variable set again inside updates the outermost one that has it.
    EXPECT_STREQ(outer->getString("b"), "2");
    EXPECT_STREQ(t->getVariable("size"), "2");
    // A property whose variable cannot be resolved behaves as if it were absent: the caller's
    // default is returned and its type is NONE.
    EXPECT_STREQ(outer->getString("c", "dflt"), "dflt");
    EXPECT_STREQ(outer->getString("d", "dflt"), "dflt");  // "${}x}" names the variable "}x"
    // A lone "$" is too short to be a reference and stays plain text.
    EXPECT_STREQ(outer->getString("e"), "$");
    // A name written as "${...}" reads the variable itself. Variables are kept apart from
    // properties, so exists() does not find it.
    EXPECT_STREQ(outer->getString("${inner}"), "blue");
    // Lookups go from child to parent only, so the root does not see a variable first set inside
    // "outer".
    EXPECT_EQ(t->getVariable("inner"), nullptr);
    EXPECT_FALSE(outer->exists("${inner}"));
    EXPECT_EQ(outer->getType("c"), Properties::NONE);

    outer->setVariable("fresh", nullptr);
    // A null value is stored as an empty string, so the default "x" is not used. No ancestor had
    // "fresh", so it stays local to "outer".
    EXPECT_STREQ(outer->getVariable("fresh", "x"), "");
    EXPECT_EQ(t->getVariable("fresh"), nullptr);
}

TEST_F(PropertiesTest, CursorsWrapAndEditInPlace) {
    Tree t = parse("a = 1\nb = 2\nx {}\n");
    EXPECT_STREQ(t->getNextProperty(), "a");
    // Without a name, getString and setString act on the property the cursor stands on.
    EXPECT_STREQ(t->getString(), "1");
    EXPECT_STREQ(t->getNextProperty(), "b");
    EXPECT_TRUE(t->setString(nullptr, "20"));
    // The end is reported once as null. In that state there is no current property, so reads give
    // the default and writes fail; the following call starts over at "a".
    EXPECT_EQ(t->getNextProperty(), nullptr);
    EXPECT_EQ(t->getString(nullptr, "past"), std::string("past"));
    EXPECT_FALSE(t->setString(nullptr, "lost"));
    EXPECT_STREQ(t->getNextProperty(), "a");  // starts again
    EXPECT_STREQ(t->getString("b"), "20");

    EXPECT_TRUE(t->setString("a", nullptr));
    EXPECT_STREQ(t->getString("a"), "");
    // Setting an unknown name appends a new property, while setting a known one keeps its place.
    EXPECT_TRUE(t->setString("c", "3"));
    EXPECT_EQ(propertyNames(t.get()), (Names{"a", "b", "c"}));

    // The namespace cursor wraps in the same way: the only child, then null, then the child again.
    EXPECT_NE(t->getNextNamespace(), nullptr);
    EXPECT_EQ(t->getNextNamespace(), nullptr);
    EXPECT_NE(t->getNextNamespace(), nullptr);
}

TEST_F(PropertiesTest, NamespaceSearch) {
    Tree t = parse("a one\n{\n  b two\n  {\n    c three {}\n  }\n}\nc four {}\n");
    // Search descends by default, so "three" is found two levels down; with the last argument
    // false only direct children are tried.
    EXPECT_STREQ(t->getNamespace("three")->getNamespace(), "c");
    EXPECT_EQ(t->getNamespace("three", false, false), nullptr);
    // Depth-first: the nested "c" comes before the top-level one.
    EXPECT_STREQ(t->getNamespace("c", true)->getId(), "three");
    EXPECT_STREQ(t->getNamespace("c", true, false)->getId(), "four");
    EXPECT_EQ(t->getNamespace(nullptr), nullptr);
}

TEST_F(PropertiesTest, DerivedChildWithSameNameAndIdIsMerged) {
    Tree t = parse("base b\n{\n  pass p\n  {\n    x = 1\n    y = 1\n  }\n  pass q\n  {\n    z = 1\n  }\n}\n"
                   "derived d : b\n{\n  pass p\n  {\n    y = 2\n  }\n  pass r\n  {\n    w = 2\n  }\n}\n");
    Properties* d = t->getNamespace("d");
    // Children of the base come first in their own order, then those only the derived namespace
    // has. The shared "pass p" appears once.
    EXPECT_EQ(childIds(d), (Names{"pass:p", "pass:q", "pass:r"}));
    Properties* p = d->getNamespace("p");
    EXPECT_EQ(propertyNames(p), (Names{"x", "y"}));
    // The derived value replaces the inherited one in place: "y" is 2 here and still 1 in the
    // base, and "x" comes through unchanged.
    EXPECT_EQ(p->getInt("y"), 2);
    EXPECT_EQ(t->getNamespace("b")->getNamespace("p")->getInt("y"), 1);
}

// Inheritance that loops, or that points a namespace at its own child, must end and
// leave a tree that can be walked and freed.
TEST_F(PropertiesTest, AwkwardInheritanceTerminates) {
    // In turn: two namespaces that inherit from each other, one that names itself, one that names
    // its own child, and one whose child names it back.
    const char* texts[] = {
        "a x : y\n{\n  k = 1\n}\nb y : x\n{\n  m = 2\n}\n",
        "a x : x\n{\n  k = 1\n}\n",
        "a x : inner\n{\n  k = 1\n  b inner\n  {\n    m = 2\n    c deep { }\n  }\n}\n",
        "a x : z\n{\n  k = 1\n  b z : x\n  {\n    c y\n    {\n      v = ${q}\n    }\n  }\n}\n",
    };
    for (const char* text : texts) {
        Tree t = parse(text);
        ASSERT_TRUE(t) << text;
        Properties* x = t->getNamespace("x");
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->getInt("k"), 1) << text;
        // Walk up every parent link (a variable lookup) on the tree and a clone.
        Tree copy(t->clone());
        for (Properties* tree : {t.get(), copy.get()}) {
            if (Properties* y = tree->getNamespace("y")) {
                // In the last text "v" refers to the unknown variable "q", so the lookup follows
                // parent links up to the root before giving the default. A wrong link left by
                // merging would loop or touch freed memory here.
                EXPECT_STREQ(y->getString("v", "-"), "-");
            }
        }
    }
    Tree own = parse(texts[2]);
    EXPECT_EQ(own->getNamespace("x")->getInt("m"), 2);  // took its child's values
}

// Found by fuzzing: parent ids that make every inheritance step copy a deeper tree.
TEST_F(PropertiesTest, SelfFeedingInheritanceIsCut) {
    Tree t(Properties::createNonRefCounted(TESSERA_TEST_FIXTURES "/properties/self-feeding.properties"));
    ASSERT_TRUE(t);
    // Cutting the inheritance short must still leave a usable tree.
    EXPECT_NE(t->getNamespace("x"), nullptr);
}

TEST_F(PropertiesTest, CopiesAndClones) {
    Tree t = parse("${v} = 1\na x\n{\n  k = ${v}\n  b y\n  {\n    m = ${v}\n  }\n}\n");
    Properties* a = t->getNamespace("x");
    {
        // The copy keeps a pointer to the original's parent, so it must go out of scope before the
        // tree is freed.
        Properties copy(*a);
        EXPECT_STREQ(copy.getString("k"), "1");  // the parent link still reaches the root
        EXPECT_STREQ(copy.getNamespace("y")->getString("m"), "1");
    }
    Tree clone(a->clone());
    t.reset();  // a clone stands alone
    // Values keep the "${v}" text and are resolved on each read. The clone has no parent, so the
    // root's variable is out of reach and the default is returned.
    EXPECT_STREQ(clone->getString("k", "unset"), "unset");
    EXPECT_STREQ(clone->getNamespace("y")->getString("m", "unset"), "unset");
    clone->setVariable("v", "2");
    // Nested namespaces of the clone point to the clone as their parent, so a variable set on it
    // reaches them.
    EXPECT_STREQ(clone->getNamespace("y")->getString("m"), "2");
}

TEST_F(PropertiesTest, DeepNestingStopsReading) {
    std::string text;
    // None of the 5000 namespaces is closed, so each one nests inside the one before.
    for (int i = 0; i < 5000; ++i) text += "n {\n";
    Tree t = parse(text);
    ASSERT_TRUE(t);
    int depth = 0;
    // Each step takes the first child of the current namespace, so the loop counts levels without
    // recursing.
    for (Properties* p = t->getNextNamespace(); p != nullptr; p = p->getNextNamespace()) ++depth;
    // Only a range is checked, which leaves the exact nesting limit free to change.
    EXPECT_GT(depth, 100);
    EXPECT_LT(depth, 5000);
}
