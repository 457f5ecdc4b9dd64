#pragma once
// "Rename:" (template 131): a new name for the file shown.

#include <optional>
#include <string>
#include <string_view>

#include "ui/dialog.h"

namespace bitloom {

class CRenameDlg : public ui::Dialog {
 public:
  // Asks for a new name for the file now called `current`, over owner. The
  // name typed (cut to the longest path), or nothing on Cancel or when the
  // box was left empty.
  static std::optional<std::string> Show(ui::Dialog& owner, std::string_view current);

  CRenameDlg(ui::Dialog& owner, std::string_view current);

  bool OnInitDialog() override;
  void OnOK() override;

  const std::string& newName() const { return newName_; }

 private:
  std::string current_;
  std::string newName_;
};

}  // namespace bitloom
