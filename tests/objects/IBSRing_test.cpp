// The intrusive rings: order, unlinking, walking while members leave, and heads destroyed with members.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objects/IBSRing.h"

namespace {

// Checks a circular intrusive list whose links are a base class of the listed items. The
// parameterised test appends numbered items, unlinks some, and compares a forward walk through
// forEachInRing with a hand-written backward walk over prev, so a bad link in either direction
// shows. The other tests delete members in the middle of a walk, let a head die before its
// members, and look at the raw next and prev pointers. Items unlink themselves when destroyed,
// which is what lets heap items, locals and unique_ptrs all be used here.
struct Item : IBSRingItem<1> {
    explicit Item(int v) : value(v) {}
    int value;
    // The cast is unchecked, so it must be given a member's link. The head is a link too but no
    // Item, which is why walks must stop before converting it.
    static Item* from(IBSRingItem<1>* link) { return static_cast<Item*>(link); }
};

std::vector<int> walk(IBSRing<1>& ring) {
    std::vector<int> seen;
    forEachInRing(ring, Item::from, [&](Item* item) { seen.push_back(item->value); });
    return seen;
}

/// Backwards through `prev`, to check the second loop agrees with the first.
std::vector<int> walkBack(IBSRing<1>& ring) {
    std::vector<int> seen;
    // The ring has no null end: the walk is over when it returns to the head, and an empty ring,
    // whose prev is the head, ends it at once. Members 0, 1, 2 are met as 2, 1, 0 and inserted at
    // the front, giving 0, 1, 2 again.
    for (IBSRingItem<1>* link = ring.prev; link != ring.head(); link = link->prev)
        seen.insert(seen.begin(), Item::from(link)->value);
    return seen;
}

struct RingCase {
    const char* name;
    int count;                  // items 0..count-1 appended in turn
    std::vector<int> unlinked;  // then these are unlinked
    std::vector<int> expected;  // walk order afterwards

    friend void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }
};

class RingOrder : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingOrder, WalksInInsertionOrderBothWays) {
    const RingCase& c = GetParam();
    IBSRing<1> ring;
    // The ring points into the items, so they are held by pointer and stay put when the vector
    // grows. Declared after the ring, they are destroyed before it.
    std::vector<std::unique_ptr<Item>> items;
    for (int i = 0; i < c.count; ++i) {
        items.push_back(std::make_unique<Item>(i));
        items.back()->linkBack(ring);
    }
    // Items are numbered in the order appended, so a value is also its index. A repeated entry
    // such as {1, 1} calls unlink on an item that has already left.
    for (int i : c.unlinked)
        items[i]->unlink();
    EXPECT_EQ(walk(ring), c.expected) << c.name;
    EXPECT_EQ(walkBack(ring), c.expected) << c.name;
    EXPECT_EQ(ring.count(), static_cast<int>(c.expected.size())) << c.name;
    EXPECT_EQ(ring.empty(), c.expected.empty()) << c.name;
    for (int i : c.unlinked)
        EXPECT_FALSE(items[i]->isLinked()) << c.name << ": item " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RingOrder,
    ::testing::Values(RingCase{"empty ring visits nothing", 0, {}, {}},
                      RingCase{"one member is visited once", 1, {}, {0}},
                      RingCase{"three members in order", 3, {}, {0, 1, 2}},
                      RingCase{"middle unlinked keeps the others' order", 3, {1}, {0, 2}},
                      RingCase{"first unlinked", 3, {0}, {1, 2}}, RingCase{"last unlinked", 3, {2}, {0, 1}},
                      RingCase{"unlinking twice changes nothing", 3, {1, 1}, {0, 2}},
                      RingCase{"all unlinked leaves an empty ring", 2, {0, 1}, {}}),
    [](const ::testing::TestParamInfo<RingCase>& info) { return "case" + std::to_string(info.index); });

TEST(Ring, DeletingTheVisitedMemberContinuesWithItsSuccessor) {
    IBSRing<1> ring;
    for (int i = 0; i < 5; ++i)
        (new Item(i))->linkBack(ring);
    std::vector<int> visited;
    forEachInRing(ring, Item::from, [&](Item* item) {
        visited.push_back(item->value);
        // The item's links are gone after this, so the walk must have its successor beforehand.
        // Items 1 and 3 are deleted, yet 2 and 4 still get visited.
        if (item->value % 2 == 1) delete item;  // its destructor unlinks it
    });
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(walk(ring), (std::vector<int>{0, 2, 4}));
    // Frees the three survivors with the same kind of walk, this time deleting at each step down
    // to the last member.
    forEachInRing(ring, Item::from, [](Item* item) { delete item; });
    EXPECT_TRUE(ring.empty());
}

TEST(Ring, DestroyedHeadLeavesMembersUnlinkedAndReusable) {
    Item a(1), b(2);
    {
        // The inner scope makes the head die while both items are still linked to it.
        IBSRing<1> ring;
        a.linkBack(ring);
        b.linkBack(ring);
    }
    EXPECT_FALSE(a.isLinked());
    EXPECT_FALSE(b.isLinked());
    EXPECT_EQ(a.next, nullptr);
    EXPECT_EQ(b.prev, nullptr);

    // This head is declared after the items, so it too is destroyed first, with a still linked.
    IBSRing<1> other;
    b.linkBack(other);
    a.linkBack(other);
    EXPECT_EQ(walk(other), (std::vector<int>{2, 1}));
    // Destroying the items (in any order) leaves the other ring consistent.
    b.unlink();
    EXPECT_EQ(walk(other), (std::vector<int>{1}));
}

TEST(Ring, AnEmptyHeadPointsAtItself) {
    IBSRing<1> ring;
    EXPECT_EQ(ring.next, ring.head());
    EXPECT_EQ(ring.prev, ring.head());
    Item a(7);
    a.linkBack(ring);
    EXPECT_EQ(ring.next, &a);
    EXPECT_EQ(ring.prev, &a);
    // With a single member, both of its links lead to the head and both of the head's lead to it.
    EXPECT_EQ(a.next, ring.head());
    EXPECT_EQ(a.prev, ring.head());
    a.unlink();
    EXPECT_EQ(ring.next, ring.head());
    EXPECT_EQ(ring.prev, ring.head());
}

}  // namespace
