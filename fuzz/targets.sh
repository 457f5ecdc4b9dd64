# The fuzz targets and how each is run; sourced by fuzz/campaign.sh.
# Per target: the longest input it is given and its dictionary.
#  - a recording needs room for a leader and a few bytes at low rates (for
#    both decoders);
#  - the save writers turn each input byte into up to 672 samples, so theirs
#    stay short;
#  - the memory-dump analysis needs a whole 64 KiB memory image;
#  - the disassembler meets every case (wrap, sections, labels, data runs)
#    in a few hundred bytes, and its cost grows with each one;
#  - the rescue decoder's cost grows with every sample it conditions and
#    walks: 3 KiB reach as many of its edges in ten minutes as 4 KiB, and
#    within 2% of 8 KiB, in two thirds of the time.
fuzz_targets=(wav decode save analysis disasm export rescue intake)
declare -A fuzz_max_len=([wav]=16384 [decode]=16384 [save]=4096 [analysis]=70000 [disasm]=256
                          [export]=70000 [rescue]=3072 [intake]=4096)
# Options of their own: the analysis and export targets run their quick inputs
# more often than the few whole memory images, and the decoders theirs more
# often than whole recorded tapes; the disassembler's runs reach so many
# edges that keeping their frequencies cost a quarter of each run. The rescue
# decoder's runs reach thousands of edges, each seldom: with every feature
# seen fewer than 255 times counted as rare, looking each one up in that list
# took half of every run, so only the rarest few are kept there.
quick_first=-entropic_scale_per_exec_time=1
declare -A fuzz_flags=([analysis]=$quick_first [disasm]=-entropic=0 [export]=$quick_first
                        [decode]=$quick_first
                        [rescue]="$quick_first -entropic_feature_frequency_threshold=0")
declare -A fuzz_dict=([wav]=wav.dict [decode]=wav.dict [save]=tape.dict [analysis]=tape.dict
                      [disasm]=z80.dict [export]=tape.dict [rescue]=wav.dict
                      [intake]=intake.dict)

# Writes every target's generated seeds under DIR/<target>/seeds.
#   fuzz_write_seeds BUILD_DIR DIR
fuzz_write_seeds() {
  local build=$1 dir=$2 t
  for t in "${fuzz_targets[@]}"; do mkdir -p "$dir/$t/seeds"; done
  "$build/fuzz/bitloom_fuzz_seeds" "$dir/wav/seeds" "$dir/decode/seeds" "$dir/save/seeds" "$dir/rescue/seeds"
  "$build/fuzz/bitloom_analysis_fuzz_seeds" "$dir/analysis/seeds"
  # The exporters take records laid out as the analysis target's.
  cp "$dir/analysis/seeds/"* "$dir/export/seeds/"
  # The listing, then the source, verbose and with timing; origin 5200h,
  # entry 5200h, then a little code with every prefix.
  local code='\x00\x52\x00\x52\x21\x00\x3c\xcd\x33\x00\xdd\xcb\x05\x06\xed\xb0\xfd\x7e\xfb\xcb\x30\x18\xf0'
  printf "\\x06$code" >"$dir/disasm/seeds/listing"
  printf "\\x07$code" >"$dir/disasm/seeds/source"
  printf "\\x1e$code" >"$dir/disasm/seeds/entries"  # the origin and the address before it too
  # One of each way in: a .cas of a BASIC program, a high-speed SYSTEM tape
  # and a Level I program; a load module; a tokenised program; BASIC text.
  local z8='\x00\x00\x00\x00\x00\x00\x00\x00' u8='\x55\x55\x55\x55\x55\x55\x55\x55'
  printf "$z8$z8$z8$z8\xa5\xd3\xd3\xd3A\xf1\x42\x0a\x00\xb2 1\x00\x00\x00" >"$dir/intake/seeds/basic.cas"
  printf "$u8$u8$u8$u8\x7f\x2a\xd2\x24\x22\x14\x8a\x44\x22\x11\x18\x1e\x08\x0a\x08\x20\x10\x10\x00" \
    >"$dir/intake/seeds/system.cas"
  printf "$z8$z8$z8$z8\xa5\x42\x00\x42\x05\x0a\x00 P.\x0d\x00" >"$dir/intake/seeds/level1.cas"
  printf '\x05\x04GAME\x1f\x02cc\x01\x05\x00\x52\x3e\x01\xc9\x02\x02\x00\x52' >"$dir/intake/seeds/load.cmd"
  printf '\xff\xf1\x42\x0a\x00\xb2 1\x00\x00\x00' >"$dir/intake/seeds/program.bas"
  printf '10 print "Hi":a=1 else ? 2\r\n20 data a,"b:c":rem x\r\n30 \x27 end\r\n' >"$dir/intake/seeds/program.txt"
}

# The programs to build for these targets and their seeds.
fuzz_build_targets() {
  local t
  echo bitloom_fuzz_seeds bitloom_analysis_fuzz_seeds
  for t in "${fuzz_targets[@]}"; do echo "bitloom_${t}_fuzz"; done
}
