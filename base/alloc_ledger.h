#pragma once
// The process-wide record of the heap blocks the program holds. Every long-lived
// block is recorded under the address of the field that holds it; a duplicate
// owner or block, a removal of an unknown block, or a non-empty ledger at
// shutdown shows the one error box. The ledger reports; it never repairs.

#include <cstddef>
#include <functional>
#include <vector>

#include "base/user_message.h"

namespace bitloom {

class AllocLedger {
 public:
  using Reporter = std::function<void()>;

  static AllocLedger& Instance();

  // A null block (a failed allocation) is not recorded.
  void Add(const void* owner, const void* block);
  // Only the block is compared; owner is carried for the caller's symmetry.
  void Remove(const void* owner, const void* block);
  void CheckEmpty();
  void ReportError();

  // The box itself belongs to the front end: the window shows a message box
  // ("memoryallocation error", "Bitloom SORRY?"), the command-line tool writes
  // to stderr. Returns the previous reporter.
  Reporter SetReporter(Reporter reporter);

  std::size_t Count() const { return entries_.size(); }
  bool Holds(const void* block) const;
  const void* OwnerOf(const void* block) const;

  static constexpr const char* kErrorText = "memoryallocation error";
  static constexpr const char* kErrorTitle = kTitleSorry;
  // The box the window shows.
  static UserMessage ErrorMessage() { return {kErrorText, kErrorTitle, MessageIcon::Exclamation}; }

 private:
  struct Entry {
    const void* owner;
    const void* block;
  };
  std::vector<Entry> entries_;  // insertion order
  Reporter reporter_;
};

inline AllocLedger& Ledger() { return AllocLedger::Instance(); }

}  // namespace bitloom
