/*
 * Turns one tape file into a JSON object and a one-line text, both built from the same fields.
 * ScanFile first applies the verdict to the caller's own file, so both forms show the revised ok,
 * and the tape summary is taken after that. Samples are turned into times with the given rate. The
 * rescue flag adds keys to the JSON and leaves the text line as it is.
 */
#include "cli/scan_lines.h"

#include <cstdio>

#include "content/file_content.h"
#include "content/tape_summary.h"

namespace bitloom {
namespace {

// Two lower-case digits a byte, high half first: A5h gives "a5". No bytes give an empty string.
std::string Hex(const LedgerBytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

}  // namespace

ScanFileOutput ScanFile(TapeFile& f, std::uint32_t rate, bool rescue) {
  ScanFileOutput out;
  // Has to be read before ApplyVerdict, which can set ok to 0; read later, it could no longer show
  // that the content check changed the result.
  const bool classifiedOk = f.ok != 0;
  ApplyVerdict(f);  // as the window's first showing of the file does
  const TapeSummary summary = SummariseTape(f);
  {
    out.json = nlohmann::ordered_json(
        {{"name", f.name},
         {"speed", SpeedLabel(f.speed)},
         {"contentType", static_cast<unsigned>(f.contentType)},
         {"kind", ContentLabel(f.contentType)},
         {"classifiedOk", classifiedOk},
         {"ok", f.ok != 0},
         {"scanStart", f.scanStart},
         {"headerPos", f.headerPos},
         {"dataPos", f.dataPos},
         {"endPos", f.endPos},
         {"headerSeconds", SampleSeconds(f.headerPos, rate)},
         {"dataSeconds", SampleSeconds(f.dataPos, rate)},
         {"endSeconds", SampleSeconds(f.endPos, rate)},
         {"problemPos", f.problemPos},
         {"polarity", f.polarity},
         {"hiLevel", f.speed == TapeSpeed::HI ? f.hiLevel : 0},
         {"partialLastByte", f.partialLastByte},
         {"raw", Hex(f.raw)},
         {"framed", f.framed ? nlohmann::ordered_json(Hex(f.framed)) : nlohmann::ordered_json(nullptr)}});
    out.json["tapeName"] = summary.tapeName;
    if (summary.entry) out.json["entry"] = *summary.entry;
    if (rescue) {
      // Stays an empty array when no byte is uncertain, so the key is there whenever rescue is
      // set.
      nlohmann::ordered_json uncertain = nlohmann::ordered_json::array();
      for (const UncertainByte& u : f.uncertain) uncertain.push_back({{"offset", u.offset}, {"pos", u.pos}});
      out.json["uncertain"] = uncertain;
      out.json["baud"] = f.baud ? nlohmann::ordered_json(f.baud) : nlohmann::ordered_json(nullptr);
    }
    // Always: a file read by the rescue decoder can look Bad for reasons
    // of its own, and the reader must be able to tell which one read it.
    out.json["decoder"] = DecoderLabel(f.decoder);
  }
  {
    // snprintf cuts at 511 characters, so a long name shortens the line and cannot overrun the
    // buffer. The tape's own text is joined on afterwards and is not cut.
    char line[512];
    std::snprintf(line, sizeof line,
                  "%-8s %s %s %-3s header %u (%s) data %u (%s) end %u (%s) problem %u (%s) raw %u bytes "
                  "decoder %s",
                  f.name.c_str(), SpeedLabel(f.speed), ContentLabel(f.contentType), f.ok ? "OK" : "Bad",
                  f.headerPos, SampleTime(f.headerPos, rate).c_str(), f.dataPos,
                  SampleTime(f.dataPos, rate).c_str(), f.endPos, SampleTime(f.endPos, rate).c_str(),
                  f.problemPos, SampleTime(f.problemPos, rate).c_str(), f.rawLength(),
                  DecoderLabel(f.decoder));
    // The tape's own words last: a name may hold blanks.
    const std::string onTape = TapeSummaryText(summary);
    out.line = std::string(line) + (onTape.empty() ? "" : " tape " + onTape);
  }

  return out;
}

}  // namespace bitloom
