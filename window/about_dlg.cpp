/*
 * Builds the about box from its template; ui::Dialog handles the rest.
 */
#include "window/about_dlg.h"

#include "res/resources.h"

namespace bitloom {

CAboutDlg::CAboutDlg(ui::Dialog* owner) : ui::Dialog(res::AboutDialogTemplate(), owner) {}

}  // namespace bitloom
