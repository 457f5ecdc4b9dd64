#!/usr/bin/env python3
"""Runs the exact and the rescue decoder over the generated corpus and counts
the files each recovers exactly, per condition.

  corpus.py --cli bitloom-cli --tool bitloom_rescue_corpus [--quick] [--table]

Clean recordings of the sample tapes and generated programs at every speed
come from several sources: the corpus tool (Bitloom's clean-WAV signal, and a
deck model written apart from it), castool's Level II encoder, and the machines' own ROMs in an
emulator saving BASIC programs with CSAVE and writing machine-code programs as SYSTEM tapes through
their own cassette routines (tests/rescue/rom_tapes.mjs, where node is installed; the SYSTEM tapes
where pasmo is); sox and the tool degrade them. A file is recovered exactly when a decoded file of its speed holds its
bytes after the sync byte (high speed: its data bytes, then at most one byte
of zero fill). Exit status 1 when rescue misses a file the rules recover, or
(with --quick) any file of the conditions the quick run holds to."""

import atexit
import argparse
import concurrent.futures
import fcntl
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def rms(path):
    out = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True).stderr
    return float(re.search(r"RMS\s+amplitude:\s+([0-9.e-]+)", out).group(1))


def duration(path):
    out = subprocess.run(["soxi", "-D", path], capture_output=True, text=True).stdout
    return float(out.strip())


def mix_noise(src, dst, kind, snr_db):
    # Noise scaled so that the signal's RMS over the file is snr_db above it.
    noise = dst + ".noise.wav"
    run(["sox", "-R", "-n", "-r", "44100", "-b", "16", "-c", "1", noise, "synth", str(duration(src)), kind])
    gain = rms(src) / rms(noise) / (10 ** (snr_db / 20))
    run(["sox", "-m", "-v", "1", src, "-v", str(gain), noise, "-b", "16", dst])
    os.remove(noise)


def mix_tone(src, dst, tones):
    tone = dst + ".tone.wav"
    run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "1", tone, "synth", str(duration(src))] + tones)
    run(["sox", "-m", "-v", "0.7", src, "-v", "0.3", tone, "-b", "16", dst])
    os.remove(tone)


def sox(*effects):
    return lambda src, dst, tool: run(["sox", src, "-b", "16", dst] + list(effects))


def lowpass_pink(src, dst, tool):
    lp = dst + ".lp.wav"
    run(["sox", src, "-b", "16", lp, "lowpass", "1500"])
    mix_noise(lp, dst, "pinknoise", 9)
    os.remove(lp)


def degrade(how, seed=1):
    return lambda src, dst, tool: run([tool, "degrade", how, src, dst, str(seed)])


def vorbis(src, dst, tool):
    ogg = dst + ".ogg"
    run(["sox", src, "-C", "1", ogg])  # quality 1: about 62 kbit/s for these mono recordings
    run(["sox", ogg, "-b", "16", dst])
    os.remove(ogg)


# condition: (description, transform); transforms read the 44.1 kHz 16-bit base.
CONDITIONS = {
    "asis": ("as written (own: 22.05 kHz 8-bit; deck: 22.05, 44.1 and 48 kHz; ROM: 44.1 kHz)", None),
    "clean": ("clean, resampled to 44.1 kHz 16-bit", sox()),
    "white3": ("white noise, 3 dB SNR", lambda s, d, t: mix_noise(s, d, "whitenoise", 3)),
    "lp1500pink9": ("low-pass 1.5 kHz and pink noise, 9 dB SNR", lowpass_pink),
    "white9": ("white noise, 9 dB SNR", lambda s, d, t: mix_noise(s, d, "whitenoise", 9)),
    "pink9": ("pink noise, 9 dB SNR", lambda s, d, t: mix_noise(s, d, "pinknoise", 9)),
    "hum50": ("hum 50 Hz + 150 Hz", lambda s, d, t: mix_tone(s, d, ["sine", "50", "sine", "150"])),
    "hum60": ("hum 60 Hz", lambda s, d, t: mix_tone(s, d, ["sine", "60"])),
    "dc": ("DC offset (30% of full scale)", sox("vol", "0.5", "dcshift", "0.3")),
    "drift": ("level drifting down 12 dB", degrade("drift")),
    "echo": ("echo at -12 dB (3 ms) and -18 dB (7 ms)", sox("echo", "0.8", "0.7", "3", "0.25", "7", "0.125")),
    "azimuth": ("azimuth: HF loss, 0.12 ms between channels",
                sox("remix", "1", "1", "lowpass", "2500", "delay", "0", "0.00012")),
    "lp1500": ("low-pass 1.5 kHz, 4-pole", sox("lowpass", "1500", "lowpass", "1500")),
    "lp1000": ("low-pass 1 kHz", sox("lowpass", "1000")),
    "clip": ("clipped (+14 dB into full scale)", sox("gain", "14")),
    "vorbis": ("Ogg Vorbis round trip, about 64 kbit/s", vorbis),
    "fast10": ("deck 10% fast", sox("speed", "1.1", "rate", "44100")),
    "slow10": ("deck 10% slow", sox("speed", "0.9", "rate", "44100")),
    "wow": ("wow 3% at 0.6 Hz + flutter 1% at 11 Hz", degrade("wow")),
    "dead": ("stereo, one channel dead", degrade("dead-channel")),
    "invch": ("stereo, one channel inverted", degrade("inverted-channel")),
    "inverted": ("inverted polarity", sox("vol", "-1")),
    "invfast": ("inverted polarity, 10% fast", sox("vol", "-1", "speed", "1.1", "rate", "44100")),
    "invslow": ("inverted polarity, 10% slow", sox("vol", "-1", "speed", "0.9", "rate", "44100")),
    "dropouts": ("dropouts of 3, 10 and 30 ms", degrade("dropouts")),
    "copies2": ("two copies, each with dropouts", degrade("copies2")),
    "copies3": ("three copies, each with dropouts", degrade("copies3")),
}
# Conditions made by the synthesiser (the manifest's own recordings).
SYNTH = {
    "gap": "1 ms gap after the high-speed sync byte",
    "ramp": "Level I leader ramping from fast to Level I spacing",
    "b2b": "two programs back to back",
    "rate": "as written at 22.05 and 48 kHz",
    "baud": "low-speed format at 200, 300, 700, 935, 1,000 and 1,100 baud",
}
QUICK_PROGRAMS = {"l2bas1", "l2sys1", "hibas1", "hisys1", "l1bas1", "l1sys1", "sample1", "sample2", "sample3",
                  "m1l1-1", "m1l2-1", "m3l-1", "m3h-1", "m1l2-s1", "m3l-s1", "m3h-s1"}
SOURCES = {
    "own": "Bitloom's clean-WAV writer",
    "castool": "castool (mame-tools), Level II",
    "deck": "deck model",
    "rom": "the machines' own ROMs (emulated CSAVE and SYSTEM tapes)",
}
# The deck's and the ROMs' signals are held only to the conditions rescue reads whole today.
QUICK_HELD = {
    "deck": {"asis", "clean", "wow", "invch", "dead", "inverted", "ramp", "drift", "azimuth"},
    "rom": {"asis", "rate", "clean", "wow", "invch", "dead", "inverted", "drift", "fast10", "ramp"},
}
QUICK_CONDITIONS = ["asis", "rate", "clean", "white9", "fast10", "wow", "invch", "dead", "inverted", "lp1000", "gap", "ramp", "b2b"]


def payload_of(f):
    if f["speed"] == "HI":
        return f["framed"] or ""
    raw = f["raw"]
    i = 0
    while raw[i:i + 2] == "00":
        i += 2
    return raw[i + 2:] if raw[i:i + 2] == "a5" else None


def exact(f, want):
    got = payload_of(f)
    if got is None or f["speed"] != want["speed"]:
        return False
    if f["speed"] == "HI":
        return got.startswith(want["payload"]) and got[len(want["payload"]):] in ("", "00")
    return got == want["payload"]


def flagged(f, want):
    """Every byte that differs is marked uncertain (L1/L2 only)."""
    if f["speed"] != want["speed"] or f["speed"] == "HI" or "uncertain" not in f:
        return False
    raw = bytes.fromhex(f["raw"])
    i = 0
    while i < len(raw) and raw[i] == 0:
        i += 1
    start = i + 1
    body = raw[start:]
    want_b = bytes.fromhex(want["payload"])
    marked = {u["offset"] - start for u in f["uncertain"]}
    if len(body) != len(want_b):
        return False
    return all(a == b or k in marked for k, (a, b) in enumerate(zip(body, want_b)))


def decode(cli, wav, rescue):
    cmd = [cli, "scan", "--json", wav] + (["--rescue"] if rescue else [])
    out = subprocess.run(cmd, capture_output=True, text=True).stdout
    try:
        return json.loads(out)["files"]
    except (ValueError, KeyError):
        return []


def score(cli, wav, wants):
    result = {}
    for rescue in (False, True):
        files = decode(cli, wav, rescue)
        hits = [any(exact(f, w) for f in files) for w in wants]
        # Rescue's own reading, not the exact decoder's that it keeps where it reads worse.
        own = [any(exact(f, w) and f.get("decoder") != "rules" for f in files) for w in wants]
        flags = [any(exact(f, w) or flagged(f, w) for f in files) for w in wants]
        result["rescue" if rescue else "rules"] = (hits, flags, own)
    return result


def castool_recordings(work, manifest):
    """Level II through castool's encoder, from .cas images of the plain programs."""
    out = []
    if shutil.which("castool") is None:
        return out
    for m in manifest:
        f = m["files"][0]
        if m["condition"] != "" or m["source"] != "own" or f["speed"] != "L2":
            continue
        cas = os.path.join(work, "castool-" + m["wav"][:-4] + ".cas")
        with open(cas, "wb") as h:
            h.write(bytes(256) + b"\xa5" + bytes.fromhex(f["payload"]))
        wav = cas[:-4] + ".wav"
        run(["castool", "convert", "trs80l2", cas, wav])
        out.append({"wav": os.path.basename(wav), "condition": "", "source": "castool", "files": m["files"]})
    return out


def rom_recordings(work, quick):
    """Tapes the ROMs write in an emulator (tests/rescue/rom_tapes.mjs); none without node."""
    if shutil.which("node") is None or shutil.which("npm") is None:
        print("no node: the ROM tapes are left out", file=sys.stderr)
        return []
    tests = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(tests, "package-lock.json")) as lock:
        # The emulator's packages, installed from the lock file when missing (other tests
        # install them too, so under a lock).
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(os.path.join(tests, "node_modules", "trs80-emulator")):
            subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"], cwd=tests, check=True,
                           stdout=subprocess.DEVNULL)
    run(["node", os.path.join(tests, "rescue", "rom_tapes.mjs"), work] + (["--quick"] if quick else []))
    return json.load(open(os.path.join(work, "rom-manifest.json")))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--tool", required=True)
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--table", action="store_true", help="print the README table")
    ap.add_argument("--keep", help="work in this folder and keep it")
    ap.add_argument("--only", help="comma list of conditions")
    ap.add_argument("--sources", help="comma list of sources (own, castool, deck, rom)")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--no-rom", action="store_true", help="leave out the ROM tapes (no emulator run)")
    args = ap.parse_args()

    work = args.keep or tempfile.mkdtemp(prefix="bitloom-corpus-")
    os.makedirs(work, exist_ok=True)
    if not args.keep:
        # The whole corpus takes about 2 GB: a run that kept it would fill the disk in a day of runs.
        atexit.register(shutil.rmtree, work, True)
    run([args.tool, "programs", work])
    manifest = json.load(open(os.path.join(work, "manifest.json")))
    manifest += castool_recordings(work, manifest)
    if not args.no_rom:
        manifest += rom_recordings(work, args.quick)
    if args.sources:
        manifest = [m for m in manifest if m["source"] in args.sources.split(",")]
    plain = [m for m in manifest if m["condition"] == ""]
    if args.quick:
        plain = [m for m in plain if m["files"][0]["name"] in QUICK_PROGRAMS]
    conditions = QUICK_CONDITIONS if args.quick else list(CONDITIONS) + list(SYNTH)
    if args.only:
        conditions = args.only.split(",")

    jobs = []
    for m in plain:
        src = os.path.join(work, m["wav"])
        base = src[:-4] + ".base.wav"
        run(["sox", src, "-r", "44100", "-b", "16", base])
        for c in conditions:
            if args.quick and c not in QUICK_HELD.get(m["source"], {c}):
                continue
            if c == "asis":
                jobs.append(((m["source"], c), None, src, m["files"]))
            elif c in CONDITIONS:
                jobs.append(((m["source"], c), base, src[:-4] + "." + c + ".wav", m["files"]))
    for m in manifest:
        if m["condition"] in conditions and m["condition"] in SYNTH:
            if args.quick and m["condition"] not in QUICK_HELD.get(m["source"], {m["condition"]}):
                continue
            if args.quick and not any(f["name"] in QUICK_PROGRAMS for f in m["files"]):
                continue
            jobs.append(((m["source"], m["condition"]), None, os.path.join(work, m["wav"]), m["files"]))

    def work_one(job):
        key, base, out, wants = job
        if base is not None:
            CONDITIONS[key[1]][1](base, out, args.tool)
        return key, [w["name"] for w in wants], score(args.cli, out, wants)

    keys = sorted({j[0] for j in jobs}, key=lambda k: (list(SOURCES).index(k[0]), conditions.index(k[1])))
    rows = {k: {"n": 0, "rules": 0, "rescue": 0, "own": 0, "flag": 0, "missed": []} for k in keys}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for c, names, s in pool.map(work_one, jobs):
            r = rows[c]
            for k, name in enumerate(names):
                r["n"] += 1
                r["rules"] += s["rules"][0][k]
                r["rescue"] += s["rescue"][0][k]
                r["flag"] += s["rescue"][1][k]
                r["own"] += s["rescue"][2][k]
                if s["rules"][0][k] and not s["rescue"][0][k]:
                    r["missed"].append(name + " (rules got it)")
                elif not s["rescue"][0][k]:
                    r["missed"].append(name)

    total = {"n": 0, "rules": 0, "rescue": 0, "own": 0}
    failed = False
    print("| source | condition | files | rules exact | rescue exact | of them its own reading "
          "| rescue exact or every wrong byte marked |")
    print("|---|---|---|---|---|---|---|")
    for source in SOURCES:
        sub = {"n": 0, "rules": 0, "rescue": 0, "own": 0}
        for k in keys:
            if k[0] != source:
                continue
            r = rows[k]
            desc = CONDITIONS[k[1]][0] if k[1] in CONDITIONS else SYNTH[k[1]]
            print(f"| {SOURCES[source]} | {desc} | {r['n']} | {r['rules']} | {r['rescue']} | {r['own']} | {r['flag']} |")
            for x in total:
                total[x] += r[x]
                sub[x] += r[x]
            if any("rules got it" in m for m in r["missed"]):
                failed = True
            if args.quick and r["missed"]:
                failed = True
        if sub["n"]:
            print(f"| {SOURCES[source]} | all | {sub['n']} | {sub['rules']} | {sub['rescue']} | {sub['own']} | |")
    print(f"| all | all | {total['n']} | {total['rules']} | {total['rescue']} | {total['own']} | |")
    for k in keys:
        if rows[k]["missed"] and not args.table:
            print(f"{k[0]} {k[1]}: not recovered: {', '.join(rows[k]['missed'])}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
