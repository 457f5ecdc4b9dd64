#include "analysis/level1_basic.h"

#include <string>

#include "analysis/level1_header.h"

namespace bitloom {
namespace {

constexpr std::uint32_t kEnd4K = 0x5000;   // first address past 4K of RAM
constexpr std::uint32_t kEnd16K = 0x8000;  // first address past 16K of RAM
constexpr std::uint8_t kCarriageReturn = 0x0D;

bool IsLevel1Character(std::uint8_t c) { return c >= 0x20 && c <= 0x5F; }

const char* StopAddressVerdict(bool lengthAgrees, std::uint32_t stop, bool& bad, bool& suspicious) {
  if (lengthAgrees) {
    if (stop < kEnd4K) return "ok";
    suspicious = true;
    return stop < kEnd16K ? "ok but exceedes 4K RAM" : "ok but exceedes 16K RAM";
  }
  bad = true;
  if (stop <= kLevel1BasicStart) return "bad";
  if (stop < kEnd4K) return "mismatch but within 4K RAM";
  if (stop < kEnd16K) return "mismatch but within 16K RAM";
  return "mismatch and very unlikely";
}

class Level1Lister {
 public:
  Level1Lister(bool analysisMode, TapeFile& file, ListContext& context)
      : analysis_(analysisMode), file_(file), context_(context), list_(context.list) {
    const ByteView bytes = RawBytes(file);
    d_ = bytes.data;
    end_ = bytes.size;
  }

  void Run() {
    const Level1Start start = ReadLevel1Start({d_, end_}, analysis_, context_);
    if (start.strayBytes) bad_ = true;
    if (Body(start.sync)) {
      if (analysis_) {
        context_.MarkLine(d_ + end_ - 1);
        std::string text = Format("checksum %02Xh ", d_[end_ - 1]);
        if (sum_ == 0) {
          text.append("ok");
        } else {
          Appendf(text, "error (calculated %02Xh)", static_cast<std::uint8_t>(d_[end_ - 1] - sum_));
          bad_ = true;
          // The sum covers the whole program: any of its bytes may be wrong.
          context_.MarkFault(d_ + programStart_, d_ + end_ - 1);
        }
        list_.AddLine(text);
      }
    }
    if (analysis_) {
      if (bad_) {
        list_.MarkFault(std::nullopt);
        list_.AddLine("bad");
      } else if (suspicious_) list_.AddLine("suspicious");
      else list_.AddLine("all ok");
    }
    if (bad_) file_.ok = 0;
  }

 private:
  void Truncated() {
    bad_ = true;
    if (analysis_) {
      if (end_ > 0) context_.MarkFault(d_ + end_ - 1, d_ + end_ - 1);
      list_.AddLine("truncated");
    }
  }

  void AddLine(std::string& text) {
    list_.AddLine(text);
    text.clear();
  }

  // Returns true when a checksum byte is there to be checked.
  bool Body(std::uint32_t sync) {
    if (sync + 5 > end_) {
      // The address fields are missing.
      Truncated();
      return false;
    }
    const std::uint32_t program = sync + 5;
    programStart_ = program;
    const std::uint32_t stop = BigEndianWord(d_ + sync + 3);
    context_.MarkLine(d_ + sync + 1);
    if (analysis_) list_.AddLine("Start address 4200h level 1 basic");
    const std::int64_t k = end_ - program;
    const bool lengthAgrees = k == static_cast<std::int64_t>(stop) - kLevel1BasicStart + 1;
    std::string text = Format("Stop address %04Xh ", stop);
    context_.MarkLine(d_ + sync + 3);
    text.append(StopAddressVerdict(lengthAgrees, stop, bad_, suspicious_));
    if (analysis_) {
      if (!lengthAgrees) context_.MarkFault(d_ + sync + 3, d_ + sync + 4);
      list_.AddLine(text);
    }
    if (program == end_) {
      // Not even a checksum byte.
      Truncated();
      return false;
    }
    sum_ = Sum8(d_ + program, end_ - program);
    Listing(program);
    return true;
  }

  void Listing(std::uint32_t q) {
    const std::uint32_t last = end_ - 1;  // the checksum byte
    if (q + 2 > end_) {
      Truncated();
      return;
    }
    context_.MarkLine(d_ + q);
    std::uint32_t previous = d_[q] | (static_cast<std::uint32_t>(d_[q + 1]) << 8);
    std::string text = Format("%u", previous);
    q += 2;
    for (;;) {
      while (q < last && d_[q] != kCarriageReturn) {
        const std::uint8_t c = d_[q];
        if (IsLevel1Character(c)) {
          text.push_back(static_cast<char>(c));
        } else {
          bad_ = true;
          if (analysis_) {
            // Noise makes this the common case: no printf per byte.
            char shown[4] = {'\xAB', 0, 0, '\xBB'};
            PutHexByte(shown + 1, c);
            text.append(shown, sizeof shown);
          }
        }
        ++q;
        // Cut only when the line goes on, so that no empty piece follows.
        if (text.size() > kListLineCut && q < last && d_[q] != kCarriageReturn) AddLine(text);
      }
      AddLine(text);
      if (q < last) {
        ++q;  // the 0Dh
      } else {
        Truncated();
      }
      if (q >= last) return;
      context_.MarkLine(d_ + q);
      const std::uint32_t number = d_[q] | (static_cast<std::uint32_t>(d_[q + 1]) << 8);
      if (number <= previous) {
        bad_ = true;
        if (analysis_) {
          context_.MarkFault(d_ + q, d_ + q + 1);
          list_.AddLine("bad linenumber");
        }
      }
      text = Format("%u", number);
      q += 2;
      previous = number;
    }
  }

  const bool analysis_;
  TapeFile& file_;
  ListContext& context_;
  ListSink& list_;
  const std::uint8_t* d_ = nullptr;
  std::uint32_t end_ = 0;
  std::uint8_t sum_ = 0;
  std::uint32_t programStart_ = 0;
  bool bad_ = false;
  bool suspicious_ = false;
};

}  // namespace

void ListLevel1Basic(bool analysisMode, TapeFile& file, ListContext& context) {
  Level1Lister(analysisMode, file, context).Run();
}

}  // namespace bitloom
