#!/usr/bin/env bash
# Exports the sample recording's files from the real window under a virtual X
# server, through the real dialogs: the SYSTEM tape as CMD under the name the
# save dialog proposes for "from WAV" with one extension, beside the
# recording, and the Level II BASIC program as BAS ASCII to a path typed into
# the save dialog. Each must be byte for byte what bitloom-cli writes for the same
# kind, and each save ends with a box that says what was written where.
#   export_smoke.sh PATH/TO/bitloom PATH/TO/bitloom-cli SAMPLE.wav OUTPUT_DIR
# Skipped (77) without a virtual X server; see virtual_display.sh.
set -u
bin=$1
cli=$2
sample=$3
out=$4
source "$(dirname "$0")/virtual_display.sh"
source "$(dirname "$0")/save_dialogs.sh"
require_tools Xvfb xdotool import
[ -f "$sample" ] || { echo "FAIL: no sample recording at $sample"; exit 1; }
mkdir -p "$out/recording"
listing="$out/listing.txt"
module="$out/recording/SAMPLE.cmd"  # the proposal for file 2, "from WAV" without "type ext.s"
rm -f "$listing" "$out/cli_"* "$out/recording/"*
cp "$sample" "$out/recording/sample.wav"  # the proposed name lands beside it

start_display

open_main_window "$bin" "$out/recording/sample.wav" "$out/export_smoke.log"

# One export: Save in the main window; in the setup dialog the first entry,
# `down` entries further with the arrow key, then the controls at the given
# dialog units (x y width height, one after the other), the dialog's Save;
# then in the save dialog the path typed over the proposed name, or the
# proposal as it stands when no target is given.
export_as() {
  local name=$1 down=$2 target=$3 dlg fdlg
  shift 3
  xdotool windowfocus --sync "$win" key Return  # "&Save" is the window's default button
  dlg=$(wait_window '^Setup of Save$' 5) || fail "$name: Save opened no setup dialog"
  sleep 0.3
  click_du "$dlg" 3 13 71 8 || fail "$name: first entry"
  sleep 0.2
  local _
  for _ in $(seq "$down"); do xdotool windowfocus --sync "$dlg" key Down; sleep 0.2; done
  while [ $# -ge 4 ]; do
    click_du "$dlg" "$1" "$2" "$3" "$4" || fail "$name: control at $1,$2"
    sleep 0.3
    shift 4
  done
  import -window root "$out/export_setup_$name.png" || fail "screenshot"
  click_du "$dlg" 137 121 46 14 || fail "$name: Save button"
  fdlg=$(wait_window '^Open \(file to save to\)$' 5) || fail "$name: no save dialog (was the kind usable?)"
  sleep 0.8
  import -window root "$out/export_file_dialog_$name.png" || fail "screenshot"
  type_target "$fdlg" "$target"
  xdotool windowfocus --sync "$fdlg" key Return
  expect_saved "$name" export "$out/export_saved_box_$name.png"
}

# File 2, the SYSTEM tape: "CMD", "from WAV", "type ext.s" cleared; the
# proposal as it stands, beside the recording (no save has gone elsewhere yet).
export_as CMD 1 "" 82 43 32 10 82 104 48 10 82 124 46 10
# File 1, the Level II program: "BAS ASCII", to a path typed in.
export_as BASASCII 0 "$listing" 82 33 50 10

close_with_escape "$win" ""

"$cli" save "$sample" "$out/cli_listing.txt" --files 1 --as bas-ascii >/dev/null || fail "bitloom-cli bas-ascii"
"$cli" save "$sample" "$out/cli_module.cmd" --files 2 --as cmd >/dev/null || fail "bitloom-cli cmd"
[ -f "$module" ] || fail "the proposed name was not SAMPLE.cmd beside the recording: $(ls "$out/recording")"
cmp "$listing" "$out/cli_listing.txt" || fail "the window's BAS ASCII differs from bitloom-cli's"
cmp "$module" "$out/cli_module.cmd" || fail "the window's CMD differs from bitloom-cli's"
head -c 2 "$module" | od -An -tx1 | grep -q '05' || fail "the CMD does not start with its name record"
grep -q $'^10 REM BITLOOM SAMPLE TAPE\r' "$listing" || fail "the listing is not the sample's, in TRS-80 text"
echo "PASS: screenshots and exported files in $out"
