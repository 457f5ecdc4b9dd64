/*
 * Decodes by splitting an opcode into bit fields that index tables of operand and mnemonic text,
 * instead of listing every opcode. Decode() builds a Decoder for one call, and Run() picks the
 * table method by the first byte. That method fills in_ through Set(), SetWord() and Target(), and
 * fetches what follows the first byte through At(), which records in need_ how far the instruction
 * reaches. Run() looks at need_ last: it either copies that many bytes into the result or falls
 * back to a one-byte DB. An opcode for which no method calls Set() takes the same fallback.
 */
#include "disasm/z80_decoder.h"

namespace bitloom::disasm {
namespace {

// Opcode fields as the Zilog tables group them: x (bits 7-6), y (5-3), z (2-0),
// p (5-4) and q (bit 3).
struct Fields {
  // The fields overlap: p and q are y split in two. 5Eh (01 011 110) gives x=1, y=3, z=6, p=1,
  // q=1.
  unsigned x, y, z, p, q;
  explicit Fields(std::uint8_t op)
      : x(op >> 6u), y((op >> 3u) & 7u), z(op & 7u), p((op >> 4u) & 3u), q((op >> 3u) & 1u) {}
};

// Indexed by a y or z field, so the order is the encoding. Slot 6 is memory, not a register, which
// is why timings test for kHlOperand.
constexpr const char* kReg8[] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
constexpr const char* kPair[] = {"BC", "DE", "HL", "SP"};
// PUSH and POP encode AF where the other pair instructions have SP.
constexpr const char* kPairAf[] = {"BC", "DE", "HL", "AF"};
// Indexed by y, but JR reaches only the first four entries, through y - 4.
constexpr const char* kCondition[] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
constexpr const char* kAlu[] = {"ADD", "ADC", "SUB", "SBC", "AND", "XOR", "OR", "CP"};
// ADD, ADC and SBC name the accumulator; SUB, AND, XOR, OR and CP do not.
constexpr bool kAluNamesA[] = {true, true, false, true, false, false, false, false};
constexpr const char* kRotate[] = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SLL", "SRL"};
constexpr const char* kAccumulatorOps[] = {"RLCA", "RRCA", "RLA", "RRA", "DAA", "CPL", "SCF", "CCF"};
constexpr const char* kBitOps[] = {"BIT", "RES", "SET"};
// Row is y - 4 and column is z: EDh B0h has y=6 and z=0, which gives LDIR.
constexpr const char* kBlockOps[4][4] = {{"LDI", "CPI", "INI", "OUTI"},
                                         {"LDD", "CPD", "IND", "OUTD"},
                                         {"LDIR", "CPIR", "INIR", "OTIR"},
                                         {"LDDR", "CPDR", "INDR", "OTDR"}};
constexpr int kHlOperand = 6;  // (HL) in the register field
constexpr std::uint8_t kPrefixCb = 0xCB, kPrefixDd = 0xDD, kPrefixEd = 0xED, kPrefixFd = 0xFD;

// before + middle + after, built by appending: GCC 12 at -O3 warns wrongly
// about a literal added to a string.
std::string Wrapped(const char* before, const std::string& middle, const char* after) {
  std::string text = before;
  text += middle;
  text += after;
  return text;
}

std::string Displaced(const char* index, std::uint8_t d) {
  // Widened to int before the sign is dropped, so that 80h (-128) becomes 128 and still fits the
  // byte: "(IX-80h)". FEh gives "(IX-02h)" and 0 gives "(IX+00h)".
  const int value = static_cast<std::int8_t>(d);
  std::string text = "(";
  text += index;
  text += value < 0 ? '-' : '+';
  text += HexByte(static_cast<std::uint8_t>(value < 0 ? -value : value));
  text += ')';
  return text;
}

class Decoder {
 public:
  // The bytes are viewed, not copied, so they must outlive the decoder.
  Decoder(std::span<const std::uint8_t> bytes, std::uint16_t address) : bytes_(bytes) {
    in_.address = address;
  }

  Instruction Run() {
    // Must come first: the dispatch below and Undefined() both read bytes_[0].
    if (bytes_.empty()) {
      in_.truncated = true;
      return in_;
    }
    const std::uint8_t op = bytes_[0];
    switch (op) {
      case kPrefixCb: Cb(); break;
      case kPrefixEd: Ed(); break;
      case kPrefixDd: Indexed("IX"); break;
      case kPrefixFd: Indexed("IY"); break;
      default: Main(op); break;
    }
    // Tested after the table method has run, because only then is need_ final. A lone EDh needs
    // two bytes and has one, so it becomes a truncated DB; EDh 00h has both but no meaning, so it
    // becomes a DB that is not truncated.
    if (!in_.defined || need_ > bytes_.size()) return Undefined(need_ > bytes_.size());
    in_.length = static_cast<std::uint8_t>(need_);
    // need_ is at most 4, the size of in_.bytes, since no method reads past index 3.
    for (std::size_t i = 0; i < need_; ++i) in_.bytes[i] = bytes_[i];
    return in_;
  }

 private:
  // A byte beyond the end reads as 0; the length check in Run() then turns
  // the instruction into DB.
  std::uint8_t At(std::size_t i) {
    // Keeps the highest index asked for, not a count of calls, so operands may be read in any
    // order. An operand byte that is not fetched through here would be missing from the length.
    if (i + 1 > need_) need_ = i + 1;
    return i < bytes_.size() ? bytes_[i] : 0;
  }
  // Low byte first: 34h 12h gives 1234h.
  std::uint16_t WordAt(std::size_t i) { return static_cast<std::uint16_t>(At(i) | (At(i + 1) << 8u)); }

  Instruction Undefined(bool truncated) {
    // Starts from a fresh Instruction, so that text, target, flow or timing already put into in_
    // does not leak into the DB line. Length 1 lets the bytes after it be decoded on their own.
    Instruction db;
    db.address = in_.address;
    db.length = 1;
    db.bytes[0] = bytes_[0];
    db.truncated = truncated;
    db.operands = HexByte(bytes_[0]);
    return db;
  }

  // Marks the instruction as defined. It leaves flow, canonical and the word fields alone, so
  // callers set those separately when the defaults do not fit.
  void Set(const char* mnemonic, std::string operands, unsigned t, unsigned tNotMet = 0) {
    in_.defined = true;
    in_.mnemonic = mnemonic;
    in_.operands = std::move(operands);
    in_.tStates = static_cast<std::uint8_t>(t);
    in_.tStatesNotMet = static_cast<std::uint8_t>(tNotMet);
  }
  // Operands with a 16-bit number between before and after.
  void SetWord(const char* mnemonic, const std::string& before, std::uint16_t word, const char* after,
               unsigned t, unsigned tNotMet = 0) {
    const std::string number = HexWord(word);
    Set(mnemonic, before + number + after, t, tNotMet);
    in_.hasWord = true;
    in_.word = word;
    // Taken from the pieces, so before must hold everything in front of the number. LD HL,(1234h)
    // has before "HL,(", which gives wordAt 4 and wordLength 5; 0ABCDh would have length 6.
    in_.wordAt = static_cast<std::uint8_t>(before.size());
    in_.wordLength = static_cast<std::uint8_t>(number.size());
  }
  void Target(std::uint16_t target, Flow flow) {
    in_.hasTarget = true;
    in_.target = target;
    in_.flow = flow;
  }
  void Relative(const char* mnemonic, const std::string& before, std::size_t at, unsigned t, unsigned tNotMet,
                Flow flow) {
    const auto e = static_cast<std::int8_t>(At(at));
    // The displacement counts from the end of the instruction, at + 1 bytes on. At 5000h, 18h FEh
    // gives 5000h + 2 - 2 = 5000h, a jump to itself. The cast wraps the sum within 16 bits.
    const auto target = static_cast<std::uint16_t>(in_.address + at + 1 + e);
    SetWord(mnemonic, before, target, "", t, tNotMet);
    in_.relative = true;
    Target(target, flow);
  }

  // The unprefixed table.
  void Main(std::uint8_t op) {
    const Fields f(op);
    constexpr std::size_t imm = 1;  // the first byte after the opcode
    switch (f.x) {
      case 0:
        switch (f.z) {
          case 0:
            // y from 4 to 7 selects NZ, Z, NC or C: 20h has y=4 and becomes JR NZ.
            if (f.y == 0) Set("NOP", "", 4);
            else if (f.y == 1) Set("EX", "AF,AF'", 4);
            else if (f.y == 2) Relative("DJNZ", "", imm, 13, 8, Flow::kBranch);
            else if (f.y == 3) Relative("JR", "", imm, 12, 0, Flow::kJump);
            else Relative("JR", std::string(kCondition[f.y - 4]) + ",", imm, 12, 7, Flow::kBranch);
            break;
          case 1:
            if (f.q == 0) SetWord("LD", std::string(kPair[f.p]) + ",", WordAt(imm), "", 10);
            else Set("ADD", std::string("HL,") + kPair[f.p], 11);
            break;
          case 2: {
            static constexpr const char* kIndirect[] = {"(BC)", "(DE)"};
            // p chooses the address: BC, DE, or a 16-bit number for p 2 (HL) and 3 (A). q chooses
            // the direction, 0 for a store and 1 for a load.
            if (f.p < 2) {
              if (f.q == 0) Set("LD", std::string(kIndirect[f.p]) + ",A", 7);
              else Set("LD", std::string("A,") + kIndirect[f.p], 7);
            } else if (f.p == 2) {
              if (f.q == 0) SetWord("LD", "(", WordAt(imm), "),HL", 16);
              else SetWord("LD", "HL,(", WordAt(imm), ")", 16);
            } else {
              if (f.q == 0) SetWord("LD", "(", WordAt(imm), "),A", 13);
              else SetWord("LD", "A,(", WordAt(imm), ")", 13);
            }
            break;
          }
          case 3: Set(f.q == 0 ? "INC" : "DEC", kPair[f.p], 6); break;
          case 4:
          case 5: Set(f.z == 4 ? "INC" : "DEC", kReg8[f.y], f.y == kHlOperand ? 11 : 4); break;
          case 6:
            Set("LD", std::string(kReg8[f.y]) + "," + HexByte(At(imm)), f.y == kHlOperand ? 10 : 7);
            break;
          default: Set(kAccumulatorOps[f.y], "", 4); break;
        }
        break;
      case 1:
        // 76h sits where LD (HL),(HL) would be, so it has to be caught before the general LD.
        if (f.y == kHlOperand && f.z == kHlOperand) Set("HALT", "", 4);
        else
          Set("LD", std::string(kReg8[f.y]) + "," + kReg8[f.z],
              f.y == kHlOperand || f.z == kHlOperand ? 7 : 4);
        break;
      case 2: Alu(f.y, kReg8[f.z], f.z == kHlOperand ? 7 : 4); break;
      default:
        switch (f.z) {
          // Flow stays kNext: there is no target to follow, and the code after it runs when the
          // condition is not met.
          case 0: Set("RET", kCondition[f.y], 11, 5); break;
          case 1:
            if (f.q == 0) Set("POP", kPairAf[f.p], 10);
            else if (f.p == 0) Set("RET", "", 10), in_.flow = Flow::kReturn;
            else if (f.p == 1) Set("EXX", "", 4);
            else if (f.p == 2) Set("JP", "(HL)", 4), in_.flow = Flow::kUnknown;
            else Set("LD", "SP,HL", 6);
            break;
          case 2:
            SetWord("JP", std::string(kCondition[f.y]) + ",", WordAt(imm), "", 10);
            // Must follow SetWord(), which stores the address in in_.word.
            Target(in_.word, Flow::kBranch);
            break;
          case 3:
            switch (f.y) {
              case 0: SetWord("JP", "", WordAt(imm), "", 10), Target(in_.word, Flow::kJump); break;
              case 2: Set("OUT", Wrapped("(", HexByte(At(imm)), "),A"), 11); break;
              case 3: Set("IN", Wrapped("A,(", HexByte(At(imm)), ")"), 11); break;
              case 4: Set("EX", "(SP),HL", 19); break;
              case 5: Set("EX", "DE,HL", 4); break;
              case 6: Set("DI", "", 4); break;
              case 7: Set("EI", "", 4); break;
              default: break;  // CB: handled before
            }
            break;
          case 4:
            SetWord("CALL", std::string(kCondition[f.y]) + ",", WordAt(imm), "", 17, 10);
            Target(in_.word, Flow::kBranch);
            break;
          case 5:
            // q=1 with p from 1 to 3 would be DDh, EDh and FDh, which Run() dispatches elsewhere.
            if (f.q == 0) Set("PUSH", kPairAf[f.p], 11);
            else if (f.p == 0) SetWord("CALL", "", WordAt(imm), "", 17), Target(in_.word, Flow::kBranch);
            break;  // the prefixes are handled before
          case 6: Alu(f.y, HexByte(At(imm)), 7); break;
          default: {
            // y times 8 gives 00h to 38h: FFh has y=7 and calls 0038h. The operand is set without
            // a word, so hasWord stays false although there is a target.
            const auto target = static_cast<std::uint8_t>(f.y * 8);
            Set("RST", HexByte(target), 11);
            Target(target, Flow::kBranch);
            break;
          }
        }
        break;
    }
  }

  void Alu(unsigned y, const std::string& operand, unsigned t) {
    Set(kAlu[y], kAluNamesA[y] ? "A," + operand : operand, t);
  }

  void Cb() {
    const std::uint8_t op = At(1);
    const Fields f(op);
    const bool hl = f.z == kHlOperand;
    // x=0 is a rotate or shift chosen by y; otherwise x - 1 picks BIT, RES or SET and y is the bit
    // number. CBh 7Eh has x=1, y=7, z=6: BIT 7,(HL), whose 12 T-states are fewer than the 15 of
    // RES and SET because nothing is written back.
    if (f.x == 0) Set(kRotate[f.y], kReg8[f.z], hl ? 15 : 8);
    else Set(kBitOps[f.x - 1], std::to_string(f.y) + "," + kReg8[f.z], hl ? (f.x == 1 ? 12 : 15) : 8);
  }

  void Ed() {
    const std::uint8_t op = At(1);
    const Fields f(op);
    // Only x=1 and part of x=2 hold instructions. The rest falls through with defined still false,
    // and Run() then shows EDh alone as DB.
    if (f.x == 1) {
      switch (f.z) {
        case 0:
          // Register slot 6 has no register here, so the text is a special form, kept out of
          // source text by canonical.
          if (f.y == kHlOperand) Set("IN", "F,(C)", 12), in_.canonical = false;
          else Set("IN", std::string(kReg8[f.y]) + ",(C)", 12);
          break;
        case 1:
          if (f.y == kHlOperand) Set("OUT", "(C),0", 12), in_.canonical = false;
          else Set("OUT", std::string("(C),") + kReg8[f.y], 12);
          break;
        case 2: Set(f.q == 0 ? "SBC" : "ADC", std::string("HL,") + kPair[f.p], 15); break;
        case 3: break;  // below
        case 4:
          Set("NEG", "", 8);
          // All eight y values act as NEG, but only EDh 44h (y=0) is the encoding an assembler
          // produces.
          in_.canonical = f.y == 0;
          break;
        case 5:
          Set(f.y == 1 ? "RETI" : "RETN", "", 14);
          in_.flow = Flow::kReturn;
          // Only EDh 45h (RETN, y=0) and EDh 4Dh (RETI, y=1) are the standard encodings; the other
          // six repeat RETN.
          in_.canonical = f.y <= 1;
          break;
        case 6: {
          // 4Eh and 6Eh set an undefined mode that acts as mode 0.
          static constexpr const char* kModes[] = {"0", "0", "1", "2", "0", "0", "1", "2"};
          Set("IM", kModes[f.y], 8);
          in_.canonical = f.y == 0 || f.y == 2 || f.y == 3;
          break;
        }
        default: {
          static constexpr const char* kSpecial[] = {"I,A", "R,A", "A,I", "A,R"};
          if (f.y < 4) Set("LD", kSpecial[f.y], 9);
          else if (f.y == 4) Set("RRD", "", 18);
          else if (f.y == 5) Set("RLD", "", 18);
          break;  // 77h and 7Fh do nothing: no instruction
        }
      }
      if (f.z == 3) {
        const char* pair = kPair[f.p];
        // The temporary string behind c_str() lives until the call ends, and SetWord() copies the
        // text before that.
        if (f.q == 0) SetWord("LD", "(", WordAt(2), (std::string("),") + pair).c_str(), 20);
        else SetWord("LD", std::string(pair) + ",(", WordAt(2), ")", 20);
        // HL has its own shorter encoding, which an assembler chooses.
        in_.canonical = f.p != 2;
      }
    } else if (f.x == 2 && f.z <= 3 && f.y >= 4) {
      // y 4 and 5 are the single-step forms, 6 and 7 the repeating ones, which cost 21 T-states
      // while they go on and 16 on the last pass.
      const bool repeats = f.y >= 6;
      Set(kBlockOps[f.y - 4][f.z], "", repeats ? 21 : 16, repeats ? 16 : 0);
    }
  }

  // DD or FD: the instruction that follows, with HL, H, L or (HL) replaced
  // by the index register, its halves or an indexed operand. Anything that
  // uses none of them is no instruction with this prefix.
  void Indexed(const char* index) {
    const std::uint8_t op = At(1);
    // Returning without Set() turns this prefix into a DB of one byte, so the second prefix can
    // start an instruction of its own.
    if (op == kPrefixDd || op == kPrefixEd || op == kPrefixFd) return;
    if (op == kPrefixCb) {
      IndexedCb(index);
      return;
    }
    const std::string ix = index;
    const std::string high = ix + "H", low = ix + "L";
    const Fields f(op);
    // Slots 4 and 5 are H and L. Use it only where no operand is (HL), since slot 6 would come out
    // as "(HL)" unchanged.
    auto half = [&](unsigned r) -> std::string { return r == 4 ? high : r == 5 ? low : kReg8[r]; };
    auto isHalf = [](unsigned r) { return r == 4 || r == 5; };
    switch (op) {
      case 0x09:
      case 0x19:
      case 0x29:
      // The pair HL is replaced on both sides: DDh 29h has p=2 and becomes ADD IX,IX.
      case 0x39: Set("ADD", ix + "," + (f.p == 2 ? ix : kPair[f.p]), 15); return;
      case 0x21: SetWord("LD", ix + ",", WordAt(2), "", 14); return;
      case 0x22: SetWord("LD", "(", WordAt(2), (")," + ix).c_str(), 20); return;
      case 0x2A: SetWord("LD", ix + ",(", WordAt(2), ")", 20); return;
      case 0x23: Set("INC", ix, 10); return;
      case 0x2B: Set("DEC", ix, 10); return;
      case 0x24:
      case 0x2C: Set("INC", half(f.y), 8); return;
      case 0x25:
      case 0x2D: Set("DEC", half(f.y), 8); return;
      case 0x26:
      case 0x2E: Set("LD", half(f.y) + "," + HexByte(At(2)), 11); return;
      case 0x34: Set("INC", Displaced(index, At(2)), 23); return;
      case 0x35: Set("DEC", Displaced(index, At(2)), 23); return;
      // The displacement comes before the immediate byte: DDh 36h 05h 0Ah is LD (IX+05h),0Ah.
      case 0x36: Set("LD", Displaced(index, At(2)) + "," + HexByte(At(3)), 19); return;
      case 0xE1: Set("POP", ix, 14); return;
      case 0xE3: Set("EX", "(SP)," + ix, 23); return;
      case 0xE5: Set("PUSH", ix, 15); return;
      case 0xE9: Set("JP", "(" + ix + ")", 8), in_.flow = Flow::kUnknown; return;
      case 0xF9: Set("LD", "SP," + ix, 10); return;
      default: break;
    }
    // HALT uses no HL, so 76h is left undefined after a prefix.
    if (f.x == 1 && op != 0x76) {
      // With an indexed operand the other side keeps its plain name: DDh 66h 05h loads H, not IXH.
      // Halves appear only in the register-to-register forms below, and a pair such as B,C matches
      // no branch and stays undefined.
      if (f.y == kHlOperand) Set("LD", Displaced(index, At(2)) + "," + kReg8[f.z], 19);
      else if (f.z == kHlOperand) Set("LD", std::string(kReg8[f.y]) + "," + Displaced(index, At(2)), 19);
      else if (isHalf(f.y) || isHalf(f.z)) Set("LD", half(f.y) + "," + half(f.z), 8);
    } else if (f.x == 2) {
      if (f.z == kHlOperand) Alu(f.y, Displaced(index, At(2)), 19);
      else if (isHalf(f.z)) Alu(f.y, half(f.z), 8);
    }
  }

  // DD CB d op: the displacement comes before the opcode. Besides (IX+d),
  // the undocumented forms also copy the result into a register; BIT with
  // another register field is the same BIT again.
  void IndexedCb(const char* index) {
    const std::string operand = Displaced(index, At(2));
    const std::uint8_t op = At(3);
    const Fields f(op);
    const bool plain = f.z == kHlOperand;
    const std::string copy = plain ? "" : std::string(",") + kReg8[f.z];
    // DDh CBh 05h 06h gives RLC (IX+05h); with 00h as the last byte, z=0 adds the copy: RLC
    // (IX+05h),B.
    if (f.x == 0) Set(kRotate[f.y], operand + copy, 23);
    else if (f.x == 1) Set("BIT", std::to_string(f.y) + "," + operand, 20);
    else Set(kBitOps[f.x - 1], std::to_string(f.y) + "," + operand + copy, 23);
    in_.canonical = plain;
  }

  std::span<const std::uint8_t> bytes_;
  // Starts at 1 for the first byte, which Run() reads directly and not through At().
  std::size_t need_ = 1;
  Instruction in_;
};

std::string Hex(unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Looks at the top digit only, because a number must not start with a letter: FFh becomes
  // "0FFh", while 12ABh needs no extra 0. The value must fit in the given digits.
  const bool letter = (value >> (4 * (digits - 1))) >= 10;
  out.reserve(static_cast<std::size_t>(digits) + 2);
  if (letter) out += '0';
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xFu];
  out += 'h';
  return out;
}

}  // namespace

std::string HexByte(std::uint8_t value) { return Hex(value, 2); }
std::string HexWord(std::uint16_t value) { return Hex(value, 4); }

Instruction Decode(std::span<const std::uint8_t> bytes, std::uint16_t address) {
  return Decoder(bytes, address).Run();
}

std::string InstructionText(const Instruction& instruction) {
  std::string text = instruction.mnemonic;
  if (!instruction.operands.empty()) {
    // Pads to a fixed operand column. No mnemonic here is longer than four letters, so nothing is
    // cut and at least one space remains; a longer one would break that.
    text.resize(5, ' ');
    text += instruction.operands;
  }
  return text;
}

}  // namespace bitloom::disasm
