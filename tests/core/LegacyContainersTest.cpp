/*
 * Exercises the reference-counted legacy containers and value classes, from the raw tsArray and
 * tsCArray functions up to __Array, __String and __Dictionary. Ownership is observed from outside:
 * a Piece starts with one reference held by the fixture, each container entry adds one, and its
 * destructor records its id. Objects from the create functions belong to an autorelease pool, so
 * tests don't release them, whereas raw arrays must be freed by hand. The fixture drains its pool
 * before dropping its own pieces.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/deprecated/TSArray.h"
#include "tessera/core/deprecated/TSBool.h"
#include "tessera/core/deprecated/TSDictionary.h"
#include "tessera/core/deprecated/TSDouble.h"
#include "tessera/core/deprecated/TSInteger.h"
#include "tessera/core/deprecated/TSString.h"

using namespace tessera;

namespace {

// A plain engine object (not clonable) that records when it dies.
class Piece : public Ref {
public:
    // The vector is borrowed and must outlive the piece; with null, deaths go unrecorded.
    Piece(int id, std::vector<int>* deaths) : _id(id), _deaths(deaths) {}
    ~Piece() override
    {
        if (_deaths != nullptr) {
            _deaths->push_back(_id);
        }
    }

private:
    int _id;
    std::vector<int>* _deaths;
};

// Each test runs inside its own autorelease pool, drained at the end.
class LegacyTest : public ::testing::Test {
protected:
    // Draining the pool first lets the containers give up their entries while the pieces still
    // live; the fixture's own reference goes last. Both steps run in the destructor body because
    // dying pieces write to deaths, which is destroyed right after it.
    ~LegacyTest() override
    {
        pool.clear();
        for (Piece* piece : pieces) {
            piece->release();
        }
    }
    // Pieces owned by the test until it ends.
    Piece* piece()
    {
        // The id is the number of pieces made before, so the first gets 0. The reference from new
        // stays with the fixture, which is why tests expect a count of 1 once the containers have
        // let go.
        pieces.push_back(new Piece(static_cast<int>(pieces.size()), &deaths));
        return pieces.back();
    }
    // Declared first and so destroyed last, after deaths is gone. That is why the destructor
    // clears it explicitly instead of leaving the draining to the pool's own destructor.
    AutoreleasePool pool{"legacy test"};
    std::vector<Piece*> pieces;
    std::vector<int> deaths;
};

// Returns borrowed pointers without retaining them, so reference counts stay undisturbed.
// Comparing the result checks identity and order, not just equal values.
std::vector<Ref*> contents(const __Array* array)
{
    std::vector<Ref*> out;
    for (ssize_t i = 0; i < array->count(); ++i) {
        out.push_back(array->objectAtIndex(i));
    }
    return out;
}

} // namespace

using TsArrayTest = LegacyTest;

TEST_F(TsArrayTest, GrowthInsertAndRemoval)
{
    // A requested capacity of 0 is raised to 7.
    tsArray* array = tsArrayNew(0);
    EXPECT_EQ(7, array->capacity);
    Piece* a = piece();
    Piece* b = piece();
    Piece* c = piece();
    for (int i = 0; i < 8; ++i) {
        tsArrayAppendObjectWithResize(array, a);
    }
    // The eighth append finds all 7 slots taken and doubles the storage. The count of 9 is the
    // fixture's reference plus one for each of the eight entries.
    EXPECT_EQ(14, array->capacity);
    EXPECT_EQ(9u, a->getReferenceCount());

    tsArrayInsertObjectAtIndex(array, b, 1);
    EXPECT_EQ(b, array->arr[1]);
    EXPECT_EQ(1, tsArrayGetIndexOfObject(array, b));
    EXPECT_EQ(-1, tsArrayGetIndexOfObject(array, c));
    EXPECT_FALSE(tsArrayContainsObject(array, c));

    tsArrayRemoveObjectAtIndex(array, 1, false);
    EXPECT_EQ(2u, b->getReferenceCount()); // not released: the caller keeps that reference
    // Gives back the reference the array left behind, or b would never die.
    b->release();
    tsArrayAppendObject(array, c);
    // Fast removal fills the gap with the last entry instead of shifting the rest. The array held
    // eight times a and then c, so c lands at index 0 and eight entries remain.
    tsArrayFastRemoveObjectAtIndex(array, 0);
    EXPECT_EQ(c, array->arr[0]);
    EXPECT_EQ(8, array->count);

    tsArrayShrink(array);
    EXPECT_EQ(8, array->capacity);
    tsArrayFree(array);
    // Freeing also sets the caller's variable to null, which makes the second call below harmless.
    EXPECT_EQ(nullptr, array);
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(1u, c->getReferenceCount());
    tsArrayFree(array); // null is fine
}

TEST_F(TsArrayTest, RemoveAllReleasesLastFirst)
{
    std::vector<int> order;
    tsArray* array = tsArrayNew(2);
    for (int id = 0; id < 3; ++id) {
        Piece* p = new Piece(id, &order);
        tsArrayAppendObjectWithResize(array, p);
        // Leaves the array as the only owner, so removal destroys the piece and order shows the
        // sequence.
        p->release();
    }
    tsArrayRemoveAllObjects(array);
    EXPECT_EQ((std::vector<int>{2, 1, 0}), order);
    EXPECT_EQ(0, array->count);
    // Removing everything keeps the storage: 2 slots had doubled to 4 for the third append.
    EXPECT_EQ(4, array->capacity);
    tsArrayShrink(array);
    // Shrinking an empty array stops at one slot, not zero.
    EXPECT_EQ(1, array->capacity);
    tsArrayFree(array);
}

// An append without reserved room grows instead of writing past the storage.
TEST_F(TsArrayTest, PlainAppendPastCapacityGrows)
{
    tsArray* array = tsArrayNew(1);
    Piece* a = piece();
    tsArrayAppendObject(array, a);
    tsArrayAppendObject(array, a);
    tsArrayAppendObject(array, a);
    EXPECT_EQ(3, array->count);
    EXPECT_GE(array->capacity, 3);
    tsArrayAppendArray(array, array); // itself: each entry once more
    EXPECT_EQ(6, array->count);
    // One reference from the fixture plus six entries. Appending an array to itself must stop at
    // the original three entries, although the count grows meanwhile.
    EXPECT_EQ(7u, a->getReferenceCount());
    tsArrayFree(array);
}

TEST_F(TsArrayTest, RemoveArrayOnePerEntry)
{
    Piece* a = piece();
    Piece* b = piece();
    tsArray* array = tsArrayNew(0);
    for (Piece* p : {a, b, a, a}) {
        tsArrayAppendObjectWithResize(array, p);
    }
    tsArray* minus = tsArrayNew(0);
    tsArrayAppendObjectWithResize(minus, a);
    tsArrayAppendObjectWithResize(minus, a);
    // Each entry of minus strikes out one match, the earliest first: a, b, a, a less two times a
    // leaves b, a.
    tsArrayRemoveArray(array, minus);
    ASSERT_EQ(2, array->count);
    EXPECT_EQ(b, array->arr[0]);
    EXPECT_EQ(a, array->arr[1]);
    // The list of entries to remove shrinks while it is being worked through, and the array must
    // still end up empty.
    tsArrayRemoveArray(array, array);
    EXPECT_EQ(0, array->count);
    tsArrayFree(minus);
    tsArrayFree(array);
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(1u, b->getReferenceCount());
}

// Removing an entry whose destructor removes another entry must not corrupt the array.
TEST_F(TsArrayTest, ReleaseAfterUnlinking)
{
    // Reads the array's count from inside its own destructor. The value goes out through a pointer
    // because the object is gone by the time the test can look.
    struct Owner : Ref {
        tsArray* array = nullptr;
        ssize_t seenCount = -1;
        ~Owner() override { seenCount = array->count; *out = seenCount; }
        ssize_t* out = nullptr;
    };
    ssize_t seen = -1;
    tsArray* array = tsArrayNew(0);
    Owner* owner = new Owner();
    owner->array = array;
    owner->out = &seen;
    Piece* other = piece();
    tsArrayAppendObjectWithResize(array, owner);
    tsArrayAppendObjectWithResize(array, other);
    // The array now holds the last reference, so the removal below runs the destructor.
    owner->release();
    tsArrayRemoveObjectAtIndex(array, 0, true);
    EXPECT_EQ(1, seen); // the owner was already out of the array when it died
    EXPECT_EQ(other, array->arr[0]);
    tsArrayFree(array);
}

TEST(TsCArrayTest, KeepsOneSlotFree)
{
    tsCArray* array = tsCArrayNew(2);
    int x = 0;
    int y = 0;
    int z = 0;
    tsCArrayInsertValueAtIndex(array, &x, 0);
    EXPECT_EQ(2, array->capacity);
    tsCArrayInsertValueAtIndex(array, &y, 0);
    // Two values would fit in two slots, yet the second insertion already doubles the storage, so
    // one slot stays free.
    EXPECT_EQ(4, array->capacity);
    // y went in before x, and z now goes between them, giving y, z, x.
    tsCArrayInsertValueAtIndex(array, &z, 1);
    ASSERT_EQ(3, array->count);
    EXPECT_EQ(&y, array->arr[0]);
    EXPECT_EQ(&z, array->arr[1]);
    EXPECT_EQ(&x, array->arr[2]);
    // Later values move down one place and keep their order, leaving z, x.
    tsCArrayRemoveValueAtIndex(array, 0);
    EXPECT_EQ(2, array->count);
    EXPECT_EQ(&z, array->arr[0]);
    tsCArrayFree(array);
    tsCArrayFree(nullptr);
    // A lambda, so that the array can be freed after its capacity is read and still be checked in
    // one expression.
    EXPECT_EQ(7, [] { tsCArray* a = tsCArrayNew(0); ssize_t c = a->capacity; tsCArrayFree(a); return c; }());
}

using ArrayTest = LegacyTest;

TEST_F(ArrayTest, CapacityGrowthAndFootprint)
{
    __Array* array = __Array::create();
    EXPECT_EQ(7, array->capacity());
    for (int i = 0; i < 8; ++i) {
        array->addObject(piece());
    }
    // Same growth as in the raw array: the eighth object doubles 7 to 14, and reducing the
    // footprint trims that to the 8 in use.
    EXPECT_EQ(14, array->capacity());
    array->reduceMemoryFootprint();
    EXPECT_EQ(8, array->capacity());
    EXPECT_EQ(7, __Array::createWithCapacity(0)->capacity());
    EXPECT_EQ(3, __Array::createWithCapacity(3)->capacity());
}

TEST_F(ArrayTest, LookupAndEquality)
{
    Piece* a = piece();
    Piece* b = piece();
    Piece* c = piece();
    __Array* ab = __Array::createWithObject(a);
    ab->addObject(b);
    __Array* onlyA = __Array::createWithObject(a);
    __Array* empty = __Array::create();

    // The comparison is one-sided: the receiver's entries must match, but extra ones in the
    // argument don't matter. So [a] equals [a, b] but not the reverse, and an empty receiver
    // equals the longer array.
    EXPECT_TRUE(onlyA->isEqualToArray(ab));
    EXPECT_FALSE(ab->isEqualToArray(onlyA));
    EXPECT_TRUE(empty->isEqualToArray(ab));
    EXPECT_FALSE(ab->isEqualToArray(empty));
    EXPECT_EQ(1, ab->indexOfObject(b));
    EXPECT_EQ(-1, ab->indexOfObject(c));
    EXPECT_TRUE(ab->containsObject(a));
    EXPECT_EQ(b, ab->lastObject());
    EXPECT_EQ(nullptr, empty->lastObject());
    EXPECT_EQ(nullptr, empty->randomObject());
    // Repeated because one draw could land in range by luck. It only shows that each result is an
    // entry, not that both turn up.
    for (int i = 0; i < 50; ++i) {
        Ref* r = ab->randomObject();
        EXPECT_TRUE(r == a || r == b);
    }
}

TEST_F(ArrayTest, RemovalsReleaseAsAsked)
{
    Piece* a = piece();
    Piece* b = piece();
    Piece* c = piece();
    __Array* array = __Array::create();
    for (Piece* p : {a, b, c, a}) {
        array->addObject(p);
    }
    array->removeObject(a); // first occurrence, released
    EXPECT_EQ((std::vector<Ref*>{b, c, a}), contents(array));
    // The fixture's reference plus the second a, which is still in the array.
    EXPECT_EQ(2u, a->getReferenceCount());

    // The entry goes but its reference stays, so the count is still 2 until the test releases it.
    array->removeLastObject(false);
    EXPECT_EQ(2u, a->getReferenceCount());
    a->release(); // the reference the array gave up

    array->insertObject(a, 0);
    // From a, b, c the last entry moves into slot 0, giving c, b.
    array->fastRemoveObjectAtIndex(0);
    EXPECT_EQ((std::vector<Ref*>{c, b}), contents(array));
    array->fastRemoveObject(c);
    EXPECT_EQ((std::vector<Ref*>{b}), contents(array));
    array->removeAllObjects();
    EXPECT_EQ(0, array->count());
    for (Piece* p : {a, b, c}) {
        EXPECT_EQ(1u, p->getReferenceCount());
    }
}

TEST_F(ArrayTest, RemoveObjectsInArrayOnePerEntry)
{
    Piece* a = piece();
    Piece* b = piece();
    __Array* array = __Array::create();
    for (Piece* p : {a, a, b, a}) {
        array->addObject(p);
    }
    __Array* twice = __Array::createWithObject(a);
    twice->addObject(a);
    // The argument holds a twice, so two of the three a entries go, earliest first: a, a, b, a
    // becomes b, a.
    array->removeObjectsInArray(twice);
    EXPECT_EQ((std::vector<Ref*>{b, a}), contents(array));
}

TEST_F(ArrayTest, ReorderingAndReplace)
{
    Piece* a = piece();
    Piece* b = piece();
    Piece* c = piece();
    Piece* d = piece();
    __Array* array = __Array::create();
    for (Piece* p : {a, b, c}) {
        array->addObject(p);
    }
    array->reverseObjects();
    EXPECT_EQ((std::vector<Ref*>{c, b, a}), contents(array));
    // Swaps by looking up both objects, so each must be present; c and a trade the outer places.
    array->exchangeObject(c, a);
    EXPECT_EQ((std::vector<Ref*>{a, b, c}), contents(array));
    array->exchangeObject(a, d); // d absent: nothing
    EXPECT_EQ((std::vector<Ref*>{a, b, c}), contents(array));
    array->exchangeObjectAtIndex(0, 1);
    EXPECT_EQ((std::vector<Ref*>{b, a, c}), contents(array));

    array->replaceObjectAtIndex(1, d, false); // the flag has no effect
    EXPECT_EQ((std::vector<Ref*>{b, d, c}), contents(array));
    // Back to the fixture's reference alone: the replaced object was released even though false
    // was passed.
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(2u, d->getReferenceCount());

    __Array* single = __Array::createWithObject(a);
    single->reverseObjects();
    EXPECT_EQ((std::vector<Ref*>{a}), contents(single));
}

// Scripts pass indices straight through: out-of-range ones are refused.
TEST_F(ArrayTest, OutOfRangeIndicesRefused)
{
    Piece* a = piece();
    __Array* array = __Array::createWithObject(a);
    EXPECT_EQ(nullptr, array->objectAtIndex(1));
    EXPECT_EQ(nullptr, array->objectAtIndex(-1));
    array->removeObjectAtIndex(5);
    array->fastRemoveObjectAtIndex(1);
    array->exchangeObjectAtIndex(0, 4);
    array->replaceObjectAtIndex(1, a);
    // With one entry, index 1 still means the end and is accepted below; 2 would leave a gap.
    array->insertObject(a, 2);
    array->addObject(nullptr);
    EXPECT_EQ((std::vector<Ref*>{a}), contents(array));
    // The fixture's reference and the single entry: the refused calls must not have retained a.
    EXPECT_EQ(2u, a->getReferenceCount());
    array->insertObject(a, 1); // at the end is fine
    EXPECT_EQ(2, array->count());
}

TEST_F(ArrayTest, CloneSkipsObjectsThatCannotClone)
{
    // The piece in the middle cannot be cloned and leaves no hole, so the integer moves from index
    // 2 to 1 in the copy.
    __Array* array = __Array::create();
    __String* text = __String::create("hi");
    array->addObject(text);
    array->addObject(piece());
    array->addObject(__Integer::create(4));
    __Array* copy = array->clone();
    ASSERT_EQ(2, copy->count());
    auto* copiedText = dynamic_cast<__String*>(copy->objectAtIndex(0));
    ASSERT_NE(nullptr, copiedText);
    // A different pointer with the same text shows a deep copy rather than a shared object.
    EXPECT_NE(text, copiedText);
    EXPECT_STREQ("hi", copiedText->getCString());
    EXPECT_EQ(4, dynamic_cast<__Integer*>(copy->objectAtIndex(1))->getValue());
    // Building from another array drops the piece as well, giving 2 entries instead of 3.
    EXPECT_EQ(2, __Array::createWithArray(array)->count());
    // The clone doesn't take over the source's capacity: the empty source has 7 slots, its clone
    // just 1.
    EXPECT_EQ(1, __Array::createWithCapacity(0)->clone()->capacity());
}

TEST(StringUtilsTest, FormatCutsLongOutput)
{
    EXPECT_EQ("7 apples", StringUtils::format("%d %s", 7, "apples"));
    std::string big(200000, 'x');
    std::string out = StringUtils::format("%s", big.c_str());
    // Overlong output loses its end and keeps its first 102399 characters; it neither fails nor
    // comes back empty.
    EXPECT_EQ(102399u, out.size());
    EXPECT_EQ(big.substr(0, 102399), out);
}

using StringTest = LegacyTest;

TEST_F(StringTest, BoolValue)
{
    // Only the exact texts "false" and "0" and the empty text are false. Nothing is trimmed,
    // case-folded or read as a number, so " 0", "FALSE" and "0.0" are all true.
    struct Case { const char* text; bool expected; };
    const Case cases[] = {
        {"false", false}, {"0", false}, {"", false},
        {"FALSE", true}, {" 0", true}, {"true", true}, {"0.0", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, __String::create(c.text)->boolValue()) << '"' << c.text << '"';
    }
}

TEST_F(StringTest, NumbersAndComparison)
{
    __String* s = __String::create("12");
    EXPECT_EQ(12, s->intValue());
    EXPECT_EQ(12u, s->uintValue());
    EXPECT_EQ(2u, s->length());
    EXPECT_EQ(0, __String::create("")->intValue());
    EXPECT_DOUBLE_EQ(0.0, __String::create("")->doubleValue());
    // Digits after the seventh decimal are dropped, not rounded: rounding would give 1.1234568.
    EXPECT_DOUBLE_EQ(1.1234567, __String::create("1.123456789")->doubleValue());
    EXPECT_FLOAT_EQ(2.5f, __String::create("2.5")->floatValue());
    EXPECT_EQ(0, s->compare("12"));
    EXPECT_LT(s->compare("13"), 0);
    EXPECT_GT(s->compare("11"), 0);
}

TEST_F(StringTest, CreateWithDataStopsAtZero)
{
    const unsigned char bytes[] = {'a', 'b', 0, 'c', 'd'};
    __String* s = __String::createWithData(bytes, sizeof(bytes));
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("ab", s->getCString());
    // No zero byte within the given size, so the string must end by the size alone.
    const unsigned char unterminated[] = {'x', 'y'};
    EXPECT_STREQ("xy", __String::createWithData(unterminated, 2)->getCString());
    // Null data gives a null result, not an empty string.
    EXPECT_EQ(nullptr, __String::createWithData(nullptr, 3));
}

TEST_F(StringTest, FormatEqualityAndClone)
{
    __String* s = __String::createWithFormat("%s-%03d", "id", 7);
    EXPECT_STREQ("id-007", s->getCString());
    EXPECT_TRUE(s->isEqual(__String::create("id-007")));
    EXPECT_FALSE(s->isEqual(__String::create("id-07")));
    EXPECT_FALSE(s->isEqual(nullptr));
    EXPECT_FALSE(s->isEqual(piece()));
    __String* copy = s->clone();
    EXPECT_NE(s, copy);
    EXPECT_TRUE(copy->isEqual(s));
    // The explicit length keeps the zero byte inside the text. Equality has to cover all three
    // characters, since a C string comparison would stop at the zero and take it for "a".
    std::string withZero("a\0b", 3);
    EXPECT_FALSE(__String::create(withZero)->isEqual(__String::create("a")));
}

using DictionaryTest = LegacyTest;

TEST_F(DictionaryTest, SetGetReplaceRemove)
{
    Piece* a = piece();
    Piece* b = piece();
    __Dictionary* dict = __Dictionary::create();
    EXPECT_EQ(nullptr, dict->objectForKey("a"));
    dict->setObject(a, "k");
    EXPECT_EQ(2u, a->getReferenceCount());
    // Setting the same object again under its key must not pile up a second reference.
    dict->setObject(a, "k");
    EXPECT_EQ(2u, a->getReferenceCount());
    dict->setObject(b, "k");
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(2u, b->getReferenceCount());
    EXPECT_EQ(b, dict->objectForKey("k"));
    EXPECT_EQ(1u, dict->count());
    // An absent key is ignored.
    dict->removeObjectForKey("missing");
    dict->removeObjectForKey("k");
    EXPECT_EQ(1u, b->getReferenceCount());
    EXPECT_EQ(nullptr, dict->objectForKey("k"));
    EXPECT_EQ(0u, dict->count());
}

// A replaced object that owns the new one must not take it down on the way out.
TEST_F(DictionaryTest, ReplaceWithObjectOwnedByOld)
{
    struct Holder : Ref {
        Ref* held;
        explicit Holder(Ref* r) : held(r) { held->retain(); }
        ~Holder() override { held->release(); }
    };
    Piece* inner = new Piece(1, &deaths);
    Holder* holder = new Holder(inner);
    // The chain is now dictionary to holder to inner, each link the only reference once the holder
    // is released too.
    inner->release(); // only the holder keeps it
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(holder, "k");
    holder->release();
    // Dropping the holder releases inner, so the dictionary must retain the new object before it
    // lets go of the old one. In the other order inner would die before it was stored.
    dict->setObject(inner, "k");
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(inner, dict->objectForKey("k"));
    // Only the dictionary's reference is left. This piece is not in the fixture's list, so
    // draining the pool is what destroys it.
    EXPECT_EQ(1u, inner->getReferenceCount());
}

TEST_F(DictionaryTest, LongKeysAreFoundAgain)
{
    Piece* a = piece();
    Piece* b = piece();
    __Dictionary* dict = __Dictionary::create();
    // The keys are 256 characters long and differ only in the first. If just the last 255 were
    // kept, both would collapse into one entry, and looking up tail alone would find it.
    std::string tail(255, 'z');
    std::string keyA = "A" + tail;
    std::string keyB = "B" + tail; // same last 255 characters
    dict->setObject(a, keyA);
    dict->setObject(b, keyB);
    EXPECT_EQ(a, dict->objectForKey(keyA));
    EXPECT_EQ(b, dict->objectForKey(keyB));
    EXPECT_EQ(nullptr, dict->objectForKey(tail));
    EXPECT_EQ(2u, dict->count());
    dict->removeObjectForKey(keyA);
    EXPECT_EQ(nullptr, dict->objectForKey(keyA));
    EXPECT_EQ(1u, a->getReferenceCount());
}

TEST_F(DictionaryTest, IntegerKeysAndMixingRefused)
{
    Piece* a = piece();
    Piece* b = piece();
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(a, static_cast<intptr_t>(1));
    // The low 32 bits of this key are all zero, so it is found again only if the key is kept in
    // its full width.
    dict->setObject(b, static_cast<intptr_t>(1) << 40);
    EXPECT_EQ(__Dictionary::DictType::INT_KEY, dict->getType());
    EXPECT_EQ(a, dict->objectForKey(static_cast<intptr_t>(1)));
    EXPECT_EQ(b, dict->objectForKey(static_cast<intptr_t>(1) << 40));
    EXPECT_EQ(nullptr, dict->objectForKey(static_cast<intptr_t>(2)));

    // The integer keys have settled the dictionary's type, so a text key is refused: the lookup
    // gives null and the count stays 2.
    dict->setObject(a, "text");
    EXPECT_EQ(nullptr, dict->objectForKey("text"));
    EXPECT_EQ(2u, dict->count());
    dict->removeObjectForKey(static_cast<intptr_t>(1));
    // Also shows that the refused text entry did not retain a.
    EXPECT_EQ(1u, a->getReferenceCount());
}

TEST_F(DictionaryTest, CloneCopiesClonableObjectsOnly)
{
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(__String::create("one"), "first");
    dict->setObject(piece(), "plain");
    dict->setObject(__Double::create(2.5), "second");
    dict->setObject(__Bool::create(true), "third");
    __Dictionary* copy = dict->clone();
    // Four entries went in; the piece cannot be cloned, so its key is missing from the copy
    // altogether.
    ASSERT_EQ(3u, copy->count());
    EXPECT_STREQ("one", static_cast<__String*>(copy->objectForKey("first"))->getCString());
    EXPECT_NE(dict->objectForKey("first"), copy->objectForKey("first"));
    EXPECT_DOUBLE_EQ(2.5, static_cast<__Double*>(copy->objectForKey("second"))->getValue());
    EXPECT_EQ(nullptr, copy->objectForKey("plain"));

    // Replaces the object under an existing key, so the second clone shows that copying uses the
    // current object and not the first one stored.
    dict->setObject(__String::create("uno"), "first");
    __Dictionary* again = dict->clone();
    EXPECT_STREQ("uno", static_cast<__String*>(again->objectForKey("first"))->getCString());
}

TEST_F(DictionaryTest, DestructionReleasesEverything)
{
    Piece* a = piece();
    {
        // The dictionary lands in this innermost pool and dies with it at the closing brace. That
        // takes the count from 3, the fixture's reference plus two entries, back to 1 while the
        // outer pool is still open.
        AutoreleasePool inner("inner");
        __Dictionary* dict = __Dictionary::create();
        dict->setObject(a, "x");
        dict->setObject(a, "y");
        EXPECT_EQ(3u, a->getReferenceCount());
    }
    EXPECT_EQ(1u, a->getReferenceCount());
}

namespace {
// Overrides just two typed overloads, so visits by other classes end up in visitObject and record
// "object".
struct Recorder : ObjectVisitor {
    std::vector<std::string> seen;
    void visitObject(const Ref*) override { seen.push_back("object"); }
    void visit(const __String* s) override { seen.push_back(std::string("string:") + s->getCString()); }
    void visit(const __Integer* i) override { seen.push_back("int:" + std::to_string(i->getValue())); }
};
} // namespace

TEST_F(LegacyTest, VisitorGetsTheObjectsOwnClass)
{
    Recorder recorder;
    __String::create("s")->acceptVisitor(recorder);
    __Integer::create(3)->acceptVisitor(recorder);
    __Bool::create(false)->acceptVisitor(recorder);   // falls back to visitObject
    __Array::create()->acceptVisitor(recorder);       // likewise
    EXPECT_EQ((std::vector<std::string>{"string:s", "int:3", "object", "object"}), recorder.seen);
    EXPECT_FALSE(__Bool::create(false)->clone()->getValue());
    EXPECT_EQ(-5, __Integer::create(-5)->clone()->getValue());
}

namespace {
// Brings its own slash before "legacy", so the macro's directory needs none at its end.
std::string fixture(const char* name)
{
    return std::string(TESSERA_TEST_FIXTURES) + "/legacy/" + name;
}
} // namespace

using FileCreatorsTest = LegacyTest;

TEST_F(FileCreatorsTest, StringFromFile)
{
    EXPECT_STREQ("line one\nline two", __String::createWithContentsOfFile(fixture("text.txt"))->getCString());
    EXPECT_STREQ("before", __String::createWithContentsOfFile(fixture("zero.txt"))->getCString());
    __String* missing = __String::createWithContentsOfFile(fixture("no-such-file.txt"));
    // A missing file gives an empty string object, not null, so callers can't tell it from an
    // empty file by the pointer.
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(0u, missing->length());
}

TEST_F(FileCreatorsTest, ArrayFromPropertyList)
{
    __Array* array = __Array::createWithContentsOfFile(fixture("array.plist"));
    ASSERT_NE(nullptr, array);
    // The capacity equals the number of entries read, not the default of 7.
    EXPECT_EQ(6, array->capacity());
    std::vector<std::string> texts;
    for (ssize_t i = 0; i < array->count(); ++i) {
        // Every entry must come back as a string, including the ones that read "-12" and "true".
        auto* text = dynamic_cast<__String*>(array->objectAtIndex(i));
        ASSERT_NE(nullptr, text);
        texts.push_back(text->getCString());
    }
    EXPECT_EQ((std::vector<std::string>{"first", "-12", "true", "", "", ""}), texts);

    __Array* missing = __Array::createWithContentsOfFile(fixture("no-such.plist"));
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(0, missing->count());
    // For a missing file the result is an empty array with the default capacity, again not null.
    EXPECT_EQ(7, missing->capacity());
}
