#include <gtest/gtest.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSRef.h"

using namespace tessera;

namespace {
struct Probe : Ref {
    explicit Probe(int* deaths) : deaths(deaths) {}
    ~Probe() override { ++*deaths; }
    int* deaths;
};
} // namespace

TEST(Ref, FreshObjectHasCountOneAndNextId) {
    int deaths = 0;
    auto* a = new Probe(&deaths);
    auto* b = new Probe(&deaths);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->_ID, a->_ID + 1);
    a->release();
    b->release();
    EXPECT_EQ(deaths, 2);
}
