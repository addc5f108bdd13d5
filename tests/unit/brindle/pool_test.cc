// Pools: zeroed aligned memory, blocks of their own for large requests,
// scopes that nest, and memory that goes with its pool.
#include "support/pool.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "network/net.h"

TEST(Pool, ZeroedAlignedAndCounted) {
  Pool pool;
  EXPECT_EQ(pool.bytes(), 0u);
  for (size_t n : {1u, 7u, 16u, 100u, 300000u}) {
    auto* p = static_cast<unsigned char*>(pool.alloc(n));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
    for (size_t k = 0; k < n; k++) ASSERT_EQ(p[k], 0) << n;
  }
  // one 1 MiB chunk for the small requests, one block for the large one
  EXPECT_EQ(pool.bytes(), (size_t(1) << 20) + 300000u);
  pool.release();
  EXPECT_EQ(pool.bytes(), 0u);
}

TEST(Pool, ScopesNestAndNetworkPartsFollowThem) {
  Pool outer, inner;
  Pool* own = current_pool();
  {
    PoolScope a(&outer);
    EXPECT_EQ(current_pool(), &outer);
    new Exp(NOT_n, static_cast<Exp*>(nullptr));
    {
      PoolScope b(&inner);
      EXPECT_EQ(current_pool(), &inner);
      int v = 3;
      new IntList(&v, 1);
    }
    EXPECT_EQ(current_pool(), &outer);
  }
  EXPECT_EQ(current_pool(), own);
  EXPECT_GT(outer.bytes(), 0u);
  EXPECT_GT(inner.bytes(), 0u);
}
