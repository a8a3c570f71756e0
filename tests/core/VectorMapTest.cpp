/*
 * Checks that Vector and Map hold one reference for every slot an object occupies and give it back
 * on removal, replacement, clearing or destruction. Each Item starts with the test's own
 * reference, so an expected count is that one, until the test releases it, plus the slots holding
 * the object. Where a container is the sole owner, a counter of destroyed items shows the exact
 * moment of release.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tessera/core/TSMap.h"
#include "tessera/core/TSVector.h"

using tessera::Map;
using tessera::Ref;
using tessera::Vector;

namespace {

// An object that counts its own destruction, made with one reference owned by the test.
class Item : public Ref {
public:
    // The counter may be null; otherwise it must outlive the item, since the destructor writes to
    // it.
    explicit Item(int* deaths = nullptr) : _deaths(deaths) {}
    ~Item() override
    {
        if (_deaths != nullptr) {
            ++*_deaths;
        }
    }

private:
    int* _deaths;
};

// Holds the test's own reference to a few items and drops it at the end.
struct Items {
    // Each item stores the address of this object's counter, so an Items must stay where it was
    // created.
    explicit Items(int n)
    {
        for (int i = 0; i < n; ++i) {
            all.push_back(new Item(&deaths));
        }
    }
    // The releases run in the destructor body, while the counter is still alive for the items that
    // die here.
    ~Items()
    {
        for (Item* item : all) {
            item->release();
        }
    }
    Item* operator[](size_t i) const { return all[i]; }
    std::vector<Item*> all;
    int deaths = 0;
};

} // namespace

TEST(VectorTest, PushBackRetainsAndDestructionReleases)
{
    Items items(2);
    {
        // The inner scope ends the vector's life before the last counts are read.
        Vector<Item*> v;
        v.pushBack(items[0]);
        v.pushBack(items[1]);
        // The same object in two slots is retained twice: the test's reference plus two makes 3.
        v.pushBack(items[0]);
        EXPECT_EQ(3u, items[0]->getReferenceCount());
        EXPECT_EQ(2u, items[1]->getReferenceCount());
        EXPECT_EQ(3, v.size());
        EXPECT_FALSE(v.empty());
        EXPECT_EQ(items[0], v.front());
        EXPECT_EQ(items[0], v.back());
        EXPECT_EQ(items[1], v.at(1));
    }
    EXPECT_EQ(1u, items[0]->getReferenceCount());
    EXPECT_EQ(1u, items[1]->getReferenceCount());
    EXPECT_EQ(0, items.deaths);
}

TEST(VectorTest, SoleOwnerFreesOnRemoval)
{
    int deaths = 0;
    Vector<Item*> v;
    Item* a = new Item(&deaths);
    v.pushBack(a);
    a->release(); // the vector is the only owner now
    EXPECT_EQ(1u, a->getReferenceCount());
    v.popBack();
    EXPECT_EQ(1, deaths);
    EXPECT_TRUE(v.empty());
    // On an empty vector back() gives null instead of being undefined as with std::vector.
    EXPECT_EQ(nullptr, v.back());
    v.popBack(); // harmless on empty
}

TEST(VectorTest, InsertEraseAndLookup)
{
    Items items(4);
    Vector<Item*> v;
    v.pushBack(items[0]);
    v.pushBack(items[2]);
    // By item number the contents go from 0 2 to 0 1 2, and after the insertion at the front to 3
    // 0 1 2.
    v.insert(1, items[1]);
    v.insert(0, items[3]);
    ASSERT_EQ(4, v.size());
    EXPECT_EQ(items[3], v.at(0));
    EXPECT_EQ(items[1], v.at(2));
    EXPECT_EQ(2, v.getIndex(items[1]));
    EXPECT_TRUE(v.contains(items[2]));

    v.erase(0);
    EXPECT_EQ(1u, items[3]->getReferenceCount());
    EXPECT_EQ(-1, v.getIndex(items[3]));
    EXPECT_FALSE(v.contains(items[3]));

    // The vector is now 0 1 2, so this removes the middle one. The returned iterator points at the
    // element that moved into its place.
    auto next = v.erase(v.begin() + 1); // removes items[1]
    EXPECT_EQ(items[2], *next);
    EXPECT_EQ(1u, items[1]->getReferenceCount());
    ASSERT_EQ(2, v.size());
    EXPECT_EQ(v.end(), v.find(items[1]));
}

TEST(VectorTest, EraseObjectFirstOrAll)
{
    Items items(2);
    Vector<Item*> v;
    for (int i = 0; i < 3; ++i) {
        v.pushBack(items[0]);
        v.pushBack(items[1]);
    }
    // Without the flag just the first match goes, leaving 1 0 1 0 1. Item 0 then has two slots and
    // the test's reference, so 3.
    v.eraseObject(items[0]);
    EXPECT_EQ(5, v.size());
    EXPECT_EQ(items[1], v.front());
    EXPECT_EQ(3u, items[0]->getReferenceCount());
    // With the flag the remaining matches go as well, leaving three times item 1.
    v.eraseObject(items[0], true);
    EXPECT_EQ(3, v.size());
    EXPECT_EQ(1u, items[0]->getReferenceCount());
    v.eraseObject(items[0]); // absent: nothing
    EXPECT_EQ(3, v.size());
    // The end of the range is not included, so two of the three slots are removed and the count
    // falls from 4 to 2.
    v.erase(v.begin(), v.begin() + 2);
    EXPECT_EQ(2u, items[1]->getReferenceCount());
}

TEST(VectorTest, CopyRetainsAndAssignmentReleasesOld)
{
    Items items(3);
    Vector<Item*> a{items[0], items[1]};
    Vector<Item*> b(a);
    EXPECT_EQ(3u, items[0]->getReferenceCount());
    Vector<Item*> c{items[2]};
    c = a;
    EXPECT_EQ(1u, items[2]->getReferenceCount());
    // Held by the test, a, b and c. Item 2 lost its slot in c and is back to the test's reference.
    EXPECT_EQ(4u, items[1]->getReferenceCount());
    const Vector<Item*>& self = c;
    c = self; // self-assignment keeps everything
    EXPECT_EQ(4u, items[1]->getReferenceCount());

    Vector<Item*> moved(std::move(b));
    EXPECT_TRUE(b.empty());
    // A move hands the references over, so the count does not change.
    EXPECT_EQ(4u, items[1]->getReferenceCount());
    moved = std::move(c);
    // The target gives up its own references before or while taking over those of c, leaving the
    // test, a and moved as holders.
    EXPECT_EQ(3u, items[1]->getReferenceCount());

    // The vector is source and target at once, so the append has to stop after the two elements it
    // began with, even though the storage may move as it grows.
    a.pushBack(a);
    EXPECT_EQ(4, a.size());
}

// Assigning over a vector whose only reference to an object is shared with the source
// must not free that object on the way.
TEST(VectorTest, AssignmentOverlappingSoleOwner)
{
    int deaths = 0;
    Item* shared = new Item(&deaths);
    Vector<Item*> target;
    target.pushBack(shared);
    shared->release();
    Vector<Item*> source;
    source.pushBack(shared);
    // Adding and removing the object leaves the count where it was, with target as the sole owner.
    source.erase(0);
    EXPECT_EQ(0, deaths);
    source.pushBack(shared);
    target = source;
    EXPECT_EQ(0, deaths);
    // One reference each for target and source; the test gave up its own earlier.
    EXPECT_EQ(2u, shared->getReferenceCount());
}

TEST(VectorTest, ClearReleasesAndKeepsCapacity)
{
    Items items(3);
    // The argument is a capacity to reserve, which clear() then has to keep.
    Vector<Item*> v(10);
    EXPECT_GE(v.capacity(), 10);
    for (int i = 0; i < 3; ++i) {
        v.pushBack(items[i]);
    }
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_GE(v.capacity(), 10);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(1u, items[i]->getReferenceCount());
    }
}

TEST(VectorTest, ReplaceSwapReverseAndIteration)
{
    Items items(3);
    Vector<Item*> v{items[0], items[1]};
    // Slot 0 drops item 0 and takes a reference to item 2.
    v.replace(0, items[2]);
    EXPECT_EQ(1u, items[0]->getReferenceCount());
    EXPECT_EQ(2u, items[2]->getReferenceCount());
    v.replace(0, items[2]); // the same object: stays alive and counted once
    EXPECT_EQ(2u, items[2]->getReferenceCount());
    // The contents are 2 1 by item number; the swap makes them 1 2 and the reversal 2 1 again.
    v.swap(0, 1);
    EXPECT_EQ(items[1], v.front());
    v.reverse();
    EXPECT_EQ(items[2], v.front());
    std::vector<Item*> seen(v.begin(), v.end());
    EXPECT_EQ((std::vector<Item*>{items[2], items[1]}), seen);
    std::vector<Item*> backwards(v.rbegin(), v.rend());
    EXPECT_EQ((std::vector<Item*>{items[1], items[2]}), backwards);
    // Sorts by address, so the resulting order is not predictable and just the size is checked.
    // The call also needs writable random access iterators.
    std::sort(v.begin(), v.end());
    EXPECT_EQ(2, v.size());
}

TEST(MapTest, InsertRetainsAndReplacesReleasingOld)
{
    Items items(2);
    Map<std::string, Item*> m;
    m.insert("a", items[0]);
    EXPECT_EQ(2u, items[0]->getReferenceCount());
    EXPECT_EQ(items[0], m.at("a"));
    // An absent key gives null and adds no entry, which the size of 1 at the end confirms.
    EXPECT_EQ(nullptr, m.at("missing"));
    m.insert("a", items[1]);
    EXPECT_EQ(1u, items[0]->getReferenceCount());
    EXPECT_EQ(2u, items[1]->getReferenceCount());
    EXPECT_EQ(items[1], m.at("a"));
    EXPECT_EQ(1, m.size());
}

TEST(MapTest, ReinsertingSoleOwnedObjectKeepsItAlive)
{
    int deaths = 0;
    Map<std::string, Item*> m;
    Item* a = new Item(&deaths);
    m.insert("k", a);
    a->release();
    // The map is the sole owner and receives the object it already holds. Releasing the old value
    // before retaining the new one would destroy it.
    m.insert("k", a);
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(1u, a->getReferenceCount());
    // The result is the number of entries removed: 1 here, and 0 when the key is gone.
    EXPECT_EQ(1u, m.erase("k"));
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(0u, m.erase("k"));
}

TEST(MapTest, IntKeysEraseFindKeysAndClear)
{
    Items items(3);
    Map<int, Item*> m;
    m.insert(1, items[0]);
    m.insert(2, items[1]);
    m.insert(3, items[0]);
    auto keys = m.keys();
    // Sorted first, so the comparison does not depend on the order in which the map yields its
    // keys.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), keys);
    // The lookup by object returns each key that holds it, here 1 and 3.
    auto keysOfA = m.keys(items[0]);
    std::sort(keysOfA.begin(), keysOfA.end());
    EXPECT_EQ((std::vector<int>{1, 3}), keysOfA);

    auto it = m.find(2);
    ASSERT_NE(m.end(), it);
    m.erase(it);
    EXPECT_EQ(1u, items[1]->getReferenceCount());
    EXPECT_EQ(m.end(), m.find(2));
    EXPECT_FALSE(m.contains(2));

    // Key 99 is absent and is ignored. Item 0 loses its slot at key 1 but keeps the one at key 3,
    // so its count goes from 3 to 2.
    m.erase(std::vector<int>{1, 99});
    EXPECT_EQ(2u, items[0]->getReferenceCount());
    m.clear();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(1u, items[0]->getReferenceCount());
}

TEST(MapTest, CopyAndMoveCountReferences)
{
    Items items(2);
    {
        Map<std::string, Item*> a;
        a.insert("x", items[0]);
        Map<std::string, Item*> b(a);
        EXPECT_EQ(3u, items[0]->getReferenceCount());
        Map<std::string, Item*> c;
        c.insert("y", items[1]);
        c = a;
        EXPECT_EQ(1u, items[1]->getReferenceCount());
        // Held by the test, a, b and c. Moving c into d afterwards adds nothing.
        EXPECT_EQ(4u, items[0]->getReferenceCount());
        Map<std::string, Item*> d(std::move(c));
        EXPECT_TRUE(c.empty());
        // The reference d held is released and the one from b taken over, leaving the test, a and
        // d.
        d = std::move(b);
        EXPECT_EQ(3u, items[0]->getReferenceCount());
        int visited = 0;
        for (const auto& entry : d) {
            EXPECT_EQ("x", entry.first);
            ++visited;
        }
        // Guards against an empty map, for which the loop would check nothing.
        EXPECT_EQ(1, visited);
    }
    EXPECT_EQ(1u, items[0]->getReferenceCount());
}
