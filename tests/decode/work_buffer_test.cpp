#include "decode/work_buffer.h"

#include <gtest/gtest.h>

#include "base/alloc_ledger.h"

namespace bitloom {
namespace {

// Growing replaces the blocks by ones 64 KiB larger and keeps the bytes and
// their positions; the program's own buffer keeps exactly two ledger entries
// without a single error box, the one a search on another thread uses none.
TEST(WorkBuffer, GrowsBySixtyFourKibInTheLedgerOrOutsideIt) {
  int reports = 0;
  auto previous = Ledger().SetReporter([&] { ++reports; });
  const std::size_t before = Ledger().Count();
  for (const WorkBuffer::Kind kind : {WorkBuffer::Kind::Recorded, WorkBuffer::Kind::Unrecorded}) {
    const bool recorded = kind == WorkBuffer::Kind::Recorded;
    WorkBuffer buf(kind);
    for (int round = 0; round < 2; ++round) {
      // Opened again, it starts empty at 64 KiB.
      ASSERT_TRUE(buf.Open());
      EXPECT_EQ(buf.size(), 0u);
      EXPECT_EQ(buf.capacity(), 64u * 1024);
      const std::size_t n = 2 * 64 * 1024 + 5;
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(
            buf.Push(static_cast<std::uint8_t>(i * 7 + round), static_cast<std::uint32_t>(i * 3 + 1)));
      }
      EXPECT_EQ(buf.size(), n);
      EXPECT_EQ(buf.capacity(), 3u * 64 * 1024);
      EXPECT_FALSE(buf.refused());
      EXPECT_EQ(Ledger().Count(), before + (recorded ? 2 : 0));
      EXPECT_EQ(Ledger().Holds(buf.data()), recorded);
      EXPECT_EQ(Ledger().Holds(buf.positions()), recorded);
      bool same = true;
      for (std::size_t i = 0; i < n; ++i) {
        same = same && buf.data()[i] == static_cast<std::uint8_t>(i * 7 + round) &&
               buf.positions()[i] == i * 3 + 1;
      }
      EXPECT_TRUE(same) << recorded;
    }
    buf.Close();
    EXPECT_EQ(Ledger().Count(), before);
    EXPECT_FALSE(buf.Push(1, 1)) << "closed";
    EXPECT_TRUE(buf.refused());
  }
  EXPECT_EQ(reports, 0);
  Ledger().SetReporter(previous);
}

}  // namespace
}  // namespace bitloom
