#pragma once
// The question before a save into a folder replaces a file that is there
// (template 132): this one, every one from here on, not this one, none from
// here on, or stop.

#include <string_view>

#include "ui/dialog.h"

namespace bitloom {

enum class ReplaceAnswer { Yes, YesToAll, No, NoToAll, Cancel };

class CReplaceDlg : public ui::Dialog {
 public:
  // Asks over owner whether `name`, which is there already, is replaced.
  static ReplaceAnswer Ask(ui::Dialog& owner, std::string_view name);

  CReplaceDlg(ui::Dialog& owner, std::string_view name);
  bool OnInitDialog() override;

 private:
  std::string_view name_;
};

}  // namespace bitloom
