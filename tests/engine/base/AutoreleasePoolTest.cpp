// Reference counting and the autorelease pool.

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"

using namespace cocos2d;

namespace {

// Ids in the order their objects were destroyed. It outlives a single test, so each test clears it
// first.
std::vector<int> g_destroyed;

class Counted : public Ref {
public:
    explicit Counted(int id, Counted* autoreleaseOnDeath = nullptr) : _id(id), _heir(autoreleaseOnDeath) {}
    ~Counted() override {
        g_destroyed.push_back(_id);
        // Runs inside the release that kills this object, so during a drain the heir enters the
        // pool while the pool is being emptied.
        if (_heir) _heir->autorelease();
    }

private:
    int _id;
    Counted* _heir;
};

TEST(AutoreleasePool, ReleasesEachObjectOncePerAutoreleaseWhenDrained) {
    g_destroyed.clear();
    AutoreleasePool* pool = AutoreleasePool::getInstance();
    // The pool is shared, so leftovers are drained before its size is checked.
    pool->clear();

    auto* once = new Counted(1);
    once->autorelease();
    auto* kept = new Counted(2);
    kept->retain();
    kept->autorelease();
    // Counts start at 1: two retains make 3, and two autoreleases take it back to 1 at the drain.
    // The pool holds an entry per call, hence 1 + 1 + 2 = 4.
    auto* twice = new Counted(3);
    twice->retain();
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    EXPECT_TRUE(pool->contains(once));
    EXPECT_EQ(pool->size(), 4u);
    EXPECT_TRUE(g_destroyed.empty()) << "nothing is released before the drain";

    pool->clear();
    EXPECT_EQ(g_destroyed, std::vector<int>{1});
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(twice->getReferenceCount(), 1u);
    EXPECT_EQ(pool->size(), 0u);
    kept->release();
    twice->release();
    EXPECT_EQ(g_destroyed, (std::vector<int>{1, 2, 3}));
}

TEST(AutoreleasePool, ObjectsAutoreleasedWhileDrainingWaitForTheNextDrain) {
    g_destroyed.clear();
    AutoreleasePool* pool = AutoreleasePool::getInstance();
    pool->clear();
    auto* heir = new Counted(20);
    auto* dying = new Counted(10, heir);
    dying->autorelease();

    pool->clear();
    EXPECT_EQ(g_destroyed, std::vector<int>{10});
    EXPECT_TRUE(pool->contains(heir));
    // Only this second drain releases the heir's one reference.
    pool->clear();
    EXPECT_EQ(g_destroyed, (std::vector<int>{10, 20}));
}

}  // namespace
