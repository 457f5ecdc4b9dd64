#pragma once
// Safe replacement of an output file. The bytes go to a new temporary file in
// the target's folder; only when every write, the flush to disk and the close
// have succeeded is it renamed over the target, so an existing target is
// either replaced whole or left untouched. A symbolic link is followed to the
// file it names, and an existing target's permission bits are kept.

#include <cstdint>
#include <optional>
#include <string>

#include "base/ledger_array.h"
#include "base/user_message.h"
#include "save/output_sink.h"

namespace bitloom {

inline constexpr const char* kErrorOpeningFile = "Error opening file";
inline constexpr const char* kErrorWritingFile = "Error writing file";

class OutputFile final : public OutputSink {
 public:
  OutputFile() = default;
  ~OutputFile() override { Abandon(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // "Error opening file" when the temporary file cannot be created or the
  // target is not a regular file or may not be written.
  std::optional<UserMessage> Open(const std::string& path);

  void Write(const void* data, std::size_t n) override;
  void WriteAt(std::uint64_t offset, const void* data, std::size_t n) override;
  bool failed() const override { return failed_; }

  // Puts the file in place. "Error writing file" when any write, the flush or
  // the rename failed; the temporary file is then gone and the target as it was.
  std::optional<UserMessage> Commit();
  // Drops what was written; the target stays as it was.
  void Abandon();

  // The file that will be replaced: the path with symbolic links followed.
  const std::string& target() const { return target_; }

 private:
  bool Flush();
  bool WriteAll(const std::uint8_t* p, std::size_t n);

  int fd_ = -1;
  std::string target_;
  std::string temp_;
  unsigned mode_ = 0;
  LedgerBytes buffer_;
  bool failed_ = false;
};

}  // namespace bitloom
