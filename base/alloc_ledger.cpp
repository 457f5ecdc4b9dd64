/*
 * Keeps a flat list of owner and block pairs that holders add to after allocating and remove from
 * before releasing. Each mismatch goes through one reporting routine, and the program then carries
 * on. Lookups are linear and nothing here locks, so callers on several threads must take turns.
 */
#include "base/alloc_ledger.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace bitloom {

AllocLedger& AllocLedger::Instance() {
  static AllocLedger ledger;
  return ledger;
}

void AllocLedger::Add(const void* owner, const void* block) {
  if (block == nullptr) return;
  for (const Entry& e : entries_) {
    // Each clashing entry reports once, and the new pair is recorded even so. A block added twice
    // therefore needs two removals before the ledger is empty.
    if (e.owner == owner || e.block == block) ReportError();
  }
  try {
    entries_.push_back({owner, block});
  } catch (const std::bad_alloc&) {
    // The ledger must never stop the program: an entry it cannot keep is
    // reported like any other ledger fault.
    ReportError();
  }
}

void AllocLedger::Remove(const void* /*owner*/, const void* block) {
  auto it =
      std::find_if(entries_.begin(), entries_.end(), [block](const Entry& e) { return e.block == block; });
  if (it == entries_.end()) {
    ReportError();
    return;
  }
  entries_.erase(it);
}

void AllocLedger::CheckEmpty() {
  if (!entries_.empty()) ReportError();
}

void AllocLedger::ReportError() {
  if (reporter_) {
    reporter_();
  } else {
    std::fprintf(stderr, "%s: %s\n", kErrorTitle, kErrorText);
  }
}

// Handing the old reporter back lets a caller install its own for a while and then restore it.
AllocLedger::Reporter AllocLedger::SetReporter(Reporter reporter) {
  Reporter previous = std::move(reporter_);
  reporter_ = std::move(reporter);
  return previous;
}

bool AllocLedger::Holds(const void* block) const {
  return std::any_of(entries_.begin(), entries_.end(), [block](const Entry& e) { return e.block == block; });
}

const void* AllocLedger::OwnerOf(const void* block) const {
  for (const Entry& e : entries_) {
    if (e.block == block) return e.owner;
  }
  return nullptr;
}

}  // namespace bitloom
