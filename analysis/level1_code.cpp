#include "analysis/level1_code.h"

#include <string>

#include "analysis/level1_header.h"

namespace bitloom {
namespace {

// The program proper follows the two bytes of its start address.
constexpr std::uint32_t kProgramStart = kLevel1CodeStart + 2;
constexpr std::uint32_t kEnd4K = 0x5000;
constexpr std::uint32_t kEnd16K = 0x8000;

// Where a transfer address points in the Level I memory map.
struct Area {
  std::uint32_t below;
  const char* text;
  bool bad;
  bool suspicious;
};
constexpr Area kAreas[] = {
    {0x1000, "in the level 1 ROM", false, true},
    {0x3000, "in the gap between the ROM and the i/o area", true, false},
    {0x3C00, "in the i/o area", true, false},
    {0x4000, "in the screen RAM", true, false},
    {0x41FE, "in the basic houskeeping area", true, false},
    {0x8000, "", false, false},
    // A Level I machine holds at most 16K of RAM.
    {0x10000, "beyond the 16K RAM", true, false},
};

class Level1CodeAnalyser {
 public:
  Level1CodeAnalyser(TapeFile& file, ListContext& context)
      : file_(file), context_(context), list_(context.list) {
    const ByteView bytes = RawBytes(file);
    d_ = bytes.data;
    end_ = bytes.size;
  }

  void Run() {
    const Level1Start start = ReadLevel1Start({d_, end_}, true, context_);
    if (start.strayBytes) bad_ = true;
    Body(start.sync);
    AddVerdict(bad_, suspicious_, file_, list_);
  }

 private:
  void Truncated() {
    if (end_ > 0) context_.MarkFault(d_ + end_ - 1, d_ + end_ - 1);
    list_.AddLine("truncated");
    bad_ = true;
  }

  void Body(std::uint32_t sync) {
    if (sync + 5 > end_) {
      Truncated();
      return;
    }
    const std::uint32_t block = sync + 5;
    const std::uint32_t stop = BigEndianWord(d_ + sync + 3);
    context_.MarkLine(d_ + sync + 1);
    list_.AddLine("Start address 41FEh level 1 machine code");

    const std::uint32_t k = end_ - block;
    context_.MarkLine(d_ + sync + 3);
    std::string text = Format("Stop address %04Xh ", stop);
    if (static_cast<std::int64_t>(k) == static_cast<std::int64_t>(stop) - kLevel1CodeStart + 1) {
      if (stop < kEnd4K) {
        text.append("ok");
      } else {
        text.append(stop < kEnd16K ? "ok but exceedes 4K RAM" : "ok but exceedes 16K RAM");
        suspicious_ = true;
      }
    } else {
      bad_ = true;
      context_.MarkFault(d_ + sync + 3, d_ + sync + 4);
      if (stop <= kLevel1CodeStart) text.append("bad");
      else if (stop < kEnd4K) text.append("mismatch but within 4K RAM");
      else if (stop < kEnd16K) text.append("mismatch but within 16K RAM");
      else text.append("mismatch and very unlikely");
    }
    list_.AddLine(text);

    if (k < 2) {
      // The transfer address is missing.
      Truncated();
      return;
    }
    context_.MarkLine(d_ + block);
    const std::uint32_t transfer = d_[block] | (static_cast<std::uint32_t>(d_[block + 1]) << 8);
    text = Format("transfer address %04Xh ", transfer);
    for (const Area& area : kAreas) {
      if (transfer < area.below) {
        text.append(area.text);
        if (area.bad) {
          bad_ = true;
          context_.MarkFault(d_ + block, d_ + block + 1);
        }
        if (area.suspicious) suspicious_ = true;
        break;
      }
    }
    list_.AddLine(text);

    const std::uint8_t sum = Sum8(d_ + block, k);
    if (k >= 3) HexDump(true, d_ + block + 2, k - 3, kProgramStart, context_);

    context_.MarkLine(d_ + end_ - 1);
    text = Format("checksum %02Xh ", d_[end_ - 1]);
    if (sum == 0) {
      text.append("ok");
    } else {
      text.append("error");
      bad_ = true;
      context_.MarkFault(d_ + block, d_ + end_ - 1);
    }
    list_.AddLine(text);

    if (file_.partialLastByte) {
      list_.AddLine("last byte incomplete, possibly bad checksum");
      suspicious_ = true;
    }
  }

  TapeFile& file_;
  ListContext& context_;
  ListSink& list_;
  const std::uint8_t* d_ = nullptr;
  std::uint32_t end_ = 0;
  bool bad_ = false;
  bool suspicious_ = false;
};

}  // namespace

void AnalyseLevel1Code(TapeFile& file, ListContext& context) { Level1CodeAnalyser(file, context).Run(); }

}  // namespace bitloom
