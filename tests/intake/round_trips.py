#!/usr/bin/env python3
"""Every tape of the generated corpus through the other ways in and back.

For each clean recording the corpus tool writes: its files saved as .cas,
that .cas opened and saved again is byte identical and scans as the
recording does; a SYSTEM tape's /CMD, a Level II program's tokenised file and
every BASIC program's listing (PC text) open and save back unchanged. Where
castool is installed, its recording of a Level II .cas decodes to the bytes
Bitloom opens from that .cas.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile


def run(*args, ok=(0,)):
    p = subprocess.run(args, capture_output=True)
    if p.returncode not in ok:
        sys.exit(f"{' '.join(args)}: status {p.returncode}\n{p.stderr.decode(errors='replace')}")
    return p.stdout


def scan(cli, path, *extra):
    out = run(cli, "scan", path, "--json", *extra, ok=(0, 1))
    return json.loads(out)["files"] if out.strip() else []


def same(a, b):
    with open(a, "rb") as x, open(b, "rb") as y:
        return x.read() == y.read()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--corpus-tool", required=True)
    a = ap.parse_args()
    cli = a.cli
    failures = []
    checked = {"cas": 0, "cmd": 0, "bas": 0, "text": 0, "castool": 0}
    with tempfile.TemporaryDirectory() as tmp:
        corpus = os.path.join(tmp, "corpus")
        os.mkdir(corpus)
        run(a.corpus_tool, "programs", corpus)
        out = os.path.join(tmp, "out")
        os.mkdir(out)
        wavs = sorted(f for f in os.listdir(corpus) if f.endswith(".wav"))
        for wav in wavs:
            src = os.path.join(corpus, wav)
            files = scan(cli, src)
            if not files:
                continue  # a case only the rescue decoder reads
            base = os.path.join(out, wav[:-4])
            cas, back = base + ".cas", base + ".back.cas"
            run(cli, "save", src, cas, "--files", "all")
            opened = scan(cli, cas)
            run(cli, "save", cas, back, "--files", "all")
            checked["cas"] += 1
            if not same(cas, back):
                failures.append(f"{wav}: .cas -> open -> .cas differs")
            # Back to back, the rules decoder reads two files as one; the .cas splits them. A
            # file the decoder read at a speed its content denies (a Level II tape at 300 baud
            # taken for Level I) opens at the speed of its content.
            if "+" not in wav:
                if [f["raw"] for f in files] != [f["raw"] for f in opened]:
                    failures.append(f"{wav}: the .cas opens to other files than the recording holds")
                for f, o in zip(files, opened):
                    if f["ok"] and (f["speed"], f["kind"]) != (o["speed"], o["kind"]):
                        failures.append(f"{wav}: {f['name']} opens as {o['speed']} {o['kind']}")
            for n, f in enumerate(files, 1):
                if not f["ok"]:
                    continue
                kinds = []
                if f["kind"] == "SYS" and f["speed"] != "L1":
                    kinds.append(("cmd", "cmd", []))
                if f["kind"] == "BAS" and f["speed"] != "L1":
                    kinds.append(("bas", "bas", []))
                if f["kind"] == "BAS":
                    kinds.append(("text", "bas-ascii", ["--pc-text"]))
                for label, kind, extra in kinds:
                    first, second = f"{base}.{n}.{label}", f"{base}.{n}.back.{label}"
                    run(cli, "save", cas, first, "--files", str(n), "--as", kind, *extra)
                    speed = ["--speed", "L1"] if f["speed"] == "L1" else []
                    run(cli, "save", first, second, "--as", kind, *extra, *speed)
                    checked[label] += 1
                    if label == "text" and not wav.startswith("sample"):
                        # Generated programs hold bytes no typed line gives (a "?" the
                        # ROM would have made PRINT): their listing is tokenised once
                        # into the form it then keeps.
                        third = f"{base}.{n}.again.{label}"
                        run(cli, "save", second, third, "--as", kind, *extra, *speed)
                        first, second = second, third
                    if not same(first, second):
                        failures.append(f"{wav} file {n}: {label} -> open -> --as {kind} differs")
            if shutil.which("castool") and "+" not in wav and all(f["speed"] == "L2" for f in files) and len(files) == 1:
                played = base + ".castool.wav"
                run("castool", "convert", "trs80l2", cas, played)
                decoded = scan(cli, played)
                checked["castool"] += 1
                if [f["raw"] for f in decoded] != [f["raw"] for f in opened]:
                    failures.append(f"{wav}: castool's recording of the .cas decodes to other bytes")
    print(" ".join(f"{k} {v}" for k, v in checked.items()))
    if min(checked["cas"], checked["cmd"], checked["bas"], checked["text"]) == 0:
        failures.append("a way in was never exercised")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
