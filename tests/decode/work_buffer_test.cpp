#include "decode/work_buffer.h"

#include <gtest/gtest.h>

#include "base/alloc_ledger.h"

namespace bitloom {
namespace {

// Growing replaces the blocks by ones 64 KiB larger, keeps the bytes and their
// positions, and keeps exactly two ledger entries without a single error box.
TEST(WorkBuffer, GrowsBySixtyFourKibInTheLedger) {
  int reports = 0;
  auto previous = Ledger().SetReporter([&] { ++reports; });
  const std::size_t before = Ledger().Count();
  {
    WorkBuffer buf;
    ASSERT_TRUE(buf.Open());
    EXPECT_EQ(buf.capacity(), 64u * 1024);
    const std::size_t n = 2 * 64 * 1024 + 5;
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_TRUE(buf.Push(static_cast<std::uint8_t>(i * 7), static_cast<std::uint32_t>(i * 3 + 1)));
    }
    EXPECT_EQ(buf.size(), n);
    EXPECT_EQ(buf.capacity(), 3u * 64 * 1024);
    EXPECT_EQ(Ledger().Count(), before + 2);
    EXPECT_TRUE(Ledger().Holds(buf.data()));
    bool same = true;
    for (std::size_t i = 0; i < n; ++i) {
      same = same && buf.data()[i] == static_cast<std::uint8_t>(i * 7) && buf.positions()[i] == i * 3 + 1;
    }
    EXPECT_TRUE(same);
    buf.Close();
    EXPECT_EQ(Ledger().Count(), before);
  }
  EXPECT_EQ(reports, 0);
  Ledger().SetReporter(previous);
}

}  // namespace
}  // namespace bitloom
