/*
 * Pins down how the process-wide ledger pairs owner and block addresses, and when it reports. The
 * fixture swaps in a reporter that only counts, then drains leftovers and restores the previous
 * one. Most tests use addresses inside a small array, as nothing has to be allocated for an entry;
 * the last two go through LedgerBytes and TapeFileList, which keep the ledger themselves.
 */
#include "base/alloc_ledger.h"

#include <gtest/gtest.h>

#include "base/ledger_array.h"
#include "decode/tape_file.h"

namespace bitloom {
namespace {

// A private ledger state per test: the process-wide ledger must be empty
// before and after, and every box it shows is counted.
class LedgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Ledger().Count(), 0u);
    // The lambda captures this, so the reporter must be put back before the fixture object is
    // gone.
    previous_ = Ledger().SetReporter([this] { ++boxes_; });
  }
  // Draining passes a null owner, which works because an entry is found by its block. FirstBlock
  // searches only a[], so a test that records other blocks has to release them itself.
  void TearDown() override {
    while (Ledger().Count()) Ledger().Remove(nullptr, FirstBlock());
    Ledger().SetReporter(previous_);
  }
  const void* FirstBlock() {
    // Blocks used below are the addresses of a[]; find one still recorded.
    for (const char& c : a)
      if (Ledger().Holds(&c)) return &c;
    return nullptr;
  }
  int boxes_ = 0;
  char a[8] = {};
  AllocLedger::Reporter previous_;
};

TEST_F(LedgerTest, RemoveOnEmptyShowsOneBoxAndStaysEmpty) {
  Ledger().Remove(&a[0], &a[1]);
  EXPECT_EQ(boxes_, 1);
  EXPECT_EQ(Ledger().Count(), 0u);
}

TEST_F(LedgerTest, RemoveOfFirstBlockWithLaterEntriesIsSilent) {
  Ledger().Add(&a[0], &a[1]);
  Ledger().Add(&a[2], &a[3]);
  Ledger().Remove(&a[0], &a[1]);
  EXPECT_EQ(boxes_, 0);
  EXPECT_FALSE(Ledger().Holds(&a[1]));
  EXPECT_TRUE(Ledger().Holds(&a[3]));
}

TEST_F(LedgerTest, DuplicateBlockShowsOneBoxKeepsBothAndRemovesEarlierFirst) {
  Ledger().Add(&a[0], &a[1]);
  Ledger().Add(&a[2], &a[1]);
  EXPECT_EQ(boxes_, 1);
  EXPECT_EQ(Ledger().Count(), 2u);
  // The owner given is that of the second entry, yet the first one, owned by &a[0], is removed:
  // the block decides, and the oldest match goes.
  Ledger().Remove(&a[2], &a[1]);
  EXPECT_EQ(Ledger().OwnerOf(&a[1]), &a[2]);  // the earlier entry went first
  Ledger().Remove(&a[2], &a[1]);
  EXPECT_EQ(boxes_, 1);
}

TEST_F(LedgerTest, OwnerReusedAfterRemovalIsSilent) {
  Ledger().Add(&a[0], &a[1]);
  Ledger().Remove(&a[0], &a[1]);
  Ledger().Add(&a[0], &a[2]);
  EXPECT_EQ(boxes_, 0);
  Ledger().Remove(&a[0], &a[2]);
}

TEST_F(LedgerTest, OwnerAndBlockMatchingOneEntryShowOneBox) {
  Ledger().Add(&a[0], &a[1]);
  Ledger().Add(&a[0], &a[1]);
  EXPECT_EQ(boxes_, 1);
  EXPECT_EQ(Ledger().Count(), 2u);
}

TEST_F(LedgerTest, CheckEmptyReportsOnceWhateverIsLeft) {
  Ledger().CheckEmpty();
  EXPECT_EQ(boxes_, 0);
  Ledger().Add(&a[0], &a[1]);
  Ledger().Add(&a[2], &a[3]);
  Ledger().Add(&a[4], &a[5]);
  Ledger().CheckEmpty();
  EXPECT_EQ(boxes_, 1);
  EXPECT_EQ(Ledger().Count(), 3u);  // nothing is removed by the check
}

TEST_F(LedgerTest, NullBlockIsIgnored) {
  Ledger().Add(&a[0], nullptr);
  EXPECT_EQ(boxes_, 0);
  EXPECT_EQ(Ledger().Count(), 0u);
}

TEST_F(LedgerTest, HolderRecordsUnderItsOwnAddressAndFollowsMoves) {
  LedgerBytes first;
  ASSERT_TRUE(first.Allocate(16));
  const void* block = first.data();
  EXPECT_EQ(Ledger().OwnerOf(block), &first);
  // The move has to re-register the block, as the owner is the holder's address and first no
  // longer holds it.
  LedgerBytes second(std::move(first));
  EXPECT_EQ(Ledger().OwnerOf(block), &second);
  second.Release();
  EXPECT_EQ(Ledger().Count(), 0u);
  EXPECT_EQ(boxes_, 0);
}

TEST_F(LedgerTest, FreeingThreeRecordsRemovesEachRecordAndItsBuffers) {
  {
    TapeFileList files;
    for (int i = 0; i < 3; ++i) {
      TapeFile* f = files.AppendNew();
      ASSERT_NE(f, nullptr);
      ASSERT_TRUE(f->raw.Allocate(4));
      if (i == 1) {
        ASSERT_TRUE(f->framed.Allocate(2));
      }
    }
    // Three records, three raw buffers and one framed buffer.
    EXPECT_EQ(Ledger().Count(), 7u);
    EXPECT_EQ(files.size(), 3u);
    files.Clear();
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(Ledger().Count(), 0u);
    files.Clear();  // an empty list: nothing happens
  }
  // Checked after the scope, so the destructor of the already cleared list is covered too.
  EXPECT_EQ(boxes_, 0);
}

}  // namespace
}  // namespace bitloom
