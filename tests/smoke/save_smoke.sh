#!/usr/bin/env bash
# Saves the sample recording's files from the real window under a virtual X
# server, through the real dialogs: once as a CAS file, once as a clean WAV
# over an existing, longer file (the save dialog asks before replacing it),
# and first file 1 alone under the name the save dialog proposes, in the
# recording's folder. The WAV, read back by bitloom-cli, must give records
# whose raw bytes concatenate to the CAS, and the CAS must be the sample's raw
# bytes back to back. Every save ends with a box that says what was written
# where, and the save dialog fits the 768-pixel screen without a window
# manager to fit it.
#   save_smoke.sh PATH/TO/bitloom PATH/TO/bitloom-cli SAMPLE.wav OUTPUT_DIR
# Skipped (77) without a virtual X server; see virtual_display.sh.
set -u
bin=$1
cli=$2
sample=$3
out=$4
source "$(dirname "$0")/virtual_display.sh"
source "$(dirname "$0")/save_dialogs.sh"
require_tools Xvfb xdotool import python3
[ -f "$sample" ] || { echo "FAIL: no sample recording at $sample"; exit 1; }
mkdir -p "$out/recording"
cas="$out/saved.cas"
wav="$out/saved.wav"
rm -f "$cas" "$wav" "$out/"*.cas "$out/recording/"*
cp "$sample" "$out/recording/sample.wav"  # the proposed name lands beside it

start_display

open_main_window "$bin" "$out/recording/sample.wav" "$out/save_smoke.log"

# One save: Save in the main window, the files in the setup dialog (all, or
# the preselected shown one), the kind, the dialog's Save, then in the save
# dialog the path typed over the proposed name, or the proposal as it stands.
# An existing target is confirmed in the dialog's own question.
save_as() {
  local kind=$1 target=$2 which=$3 replace=${4:-} dlg fdlg geo
  xdotool windowfocus --sync "$win" key Return  # "&Save" is the window's default button
  dlg=$(wait_window '^Setup of Save$' 5) || fail "$kind: Save opened no setup dialog"
  sleep 0.3
  if [ "$which" = all ]; then
    click_du "$dlg" 3 13 71 8 || fail "$kind: first entry"  # the first entry alone...
    sleep 0.2
    xdotool windowfocus --sync "$dlg" key shift+End     # ...and on to the last
    sleep 0.2
  fi
  [ "$kind" = WAV ] && { click_du "$dlg" 82 83 33 10 || fail "WAV button"; sleep 0.2; }
  import -window root "$out/save_setup_$kind.png" || fail "screenshot"
  click_du "$dlg" 137 121 46 14 || fail "$kind: Save button"
  fdlg=$(wait_window '^Open \(file to save to\)$' 5) || fail "$kind: no file dialog"
  sleep 0.8
  import -window root "$out/save_file_dialog_$kind$which.png" || fail "screenshot"
  geo=$(xdotool getwindowgeometry --shell "$fdlg")
  local y h
  y=$(sed -n 's/^Y=//p' <<<"$geo"); h=$(sed -n 's/^HEIGHT=//p' <<<"$geo")
  [ $(( y + h )) -le 768 ] && [ "$y" -ge 0 ] || fail "$kind: the save dialog ($h high at $y) does not fit the screen"
  type_target "$fdlg" "$target"
  xdotool windowfocus --sync "$fdlg" key Return
  if [ -n "$replace" ]; then  # the dialog asks first; its default answer replaces
    sleep 0.8
    xdotool search --onlyvisible --name '^Open \(file to save to\)$' >/dev/null 2>&1 ||
      fail "$kind: the file was replaced without a question"
    import -window root "$out/save_replace_question.png" || fail "screenshot"
    xdotool key Return
  fi
  expect_saved "$kind" save "$out/saved_box_$kind$which.png"
}

save_as CAS "" shown  # the proposal as it stands: file 1 alone, beside the recording
proposed="$out/recording/file 1.bas.l2.cas"
[ -f "$proposed" ] || fail "the proposed name was not filled in, or not in the recording's folder: $(ls "$out/recording")"
save_as CAS "$cas" all
head -c 3000000 /dev/zero | tr '\0' 'J' >"$wav"  # an older, longer file in the way
save_as WAV "$wav" all replace

close_with_escape "$win" ""

"$cli" scan --json "$sample" >"$out/sample.json" || fail "scan of the sample"
"$cli" scan --json "$wav" >"$out/saved_wav.json" || fail "scan of the saved WAV"
python3 - "$out/sample.json" "$out/saved_wav.json" "$cas" "$wav" "$proposed" <<'EOF' || fail "saved files do not agree"
import json, struct, sys
sample = json.load(open(sys.argv[1]))["files"]
back = json.load(open(sys.argv[2]))["files"]
cas = open(sys.argv[3], "rb").read()
wav = open(sys.argv[4], "rb").read()
alone = open(sys.argv[5], "rb").read()
assert alone == bytes.fromhex(sample[0]["raw"]), "the file saved under the proposed name is not file 1"

# The CAS: every file's raw bytes, in order, nothing between; a leader
# shorter than the ROM's goes out at the ROM's length.
def cas_bytes(f):
    raw = bytes.fromhex(f["raw"])
    rom = {"L1": 128, "L2": 255}.get(f["speed"], 0)
    return b"\0" * max(0, rom - (len(raw) - len(raw.lstrip(b"\0")))) + raw
want = b"".join(cas_bytes(f) for f in sample)
assert cas == want, f"CAS of {len(cas)} bytes is not the sample's {len(want)} bytes"
# The WAV replaced the longer file whole: its length is what its header says.
assert wav[:4] == b"RIFF" and wav[8:12] == b"WAVE", "not a WAV"
assert len(wav) == 46 + struct.unpack_from("<I", wav, 42)[0] == 8 + struct.unpack_from("<I", wav, 4)[0], \
    "WAV length and size fields disagree"
assert len(back) == len(sample), f"{len(back)} files read back, {len(sample)} saved"
at = 0
for i, (f, saved) in enumerate(zip(back, sample)):
    part = cas[at:at + len(cas_bytes(saved))]  # this file's bytes in the CAS
    at += len(part)
    assert cas_bytes(f) == part, f"file {i + 1} ({f['speed']}) differs"
assert at == len(cas)
print(f"{len(back)} files, CAS {len(cas)} bytes, WAV {len(wav)} bytes")
EOF
echo "PASS: screenshots and saved files in $out"
