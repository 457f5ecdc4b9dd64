#pragma once
// An owned array recorded in the allocation ledger under the address of the
// holder itself (the field through which the program holds the block). The
// holder adds the block right after allocating it and removes it right before
// releasing it; a move re-records the block under its new holder.

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "base/alloc_ledger.h"

namespace bitloom {

template <typename T>
class LedgerArray {
 public:
  LedgerArray() = default;
  ~LedgerArray() { Release(); }

  LedgerArray(const LedgerArray&) = delete;
  LedgerArray& operator=(const LedgerArray&) = delete;

  LedgerArray(LedgerArray&& other) noexcept { TakeFrom(other); }
  LedgerArray& operator=(LedgerArray&& other) noexcept {
    if (this != &other) {
      Release();
      TakeFrom(other);
    }
    return *this;
  }

  // Allocates count elements, uninitialised, releasing any previous block.
  // Returns false (and holds nothing) when the allocation fails.
  bool Allocate(std::size_t count) {
    Release();
    if (count == 0) count = 1;  // keep a distinct block so the ledger can track it
    data_.reset(new (std::nothrow) T[count]);
    if (!data_) return false;
    size_ = 0;
    capacity_ = count;
    Ledger().Add(this, data_.get());
    return true;
  }

  // Allocates and copies [src, src + count).
  bool AssignCopy(const T* src, std::size_t count) {
    if (!Allocate(count)) return false;
    if (count) std::memcpy(data_.get(), src, count * sizeof(T));
    size_ = count;
    return true;
  }

  void Release() {
    if (data_) {
      Ledger().Remove(this, data_.get());
      data_.reset();
    }
    size_ = 0;
    capacity_ = 0;
  }

  explicit operator bool() const { return data_ != nullptr; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  void set_size(std::size_t n) { size_ = n; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  const T* begin() const { return data_.get(); }
  const T* end() const { return data_.get() + size_; }

 private:
  void TakeFrom(LedgerArray& other) {
    if (other.data_) {
      Ledger().Remove(&other, other.data_.get());
      data_ = std::move(other.data_);
      Ledger().Add(this, data_.get());
    }
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }

  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

using LedgerBytes = LedgerArray<std::uint8_t>;

}  // namespace bitloom
