#!/usr/bin/env python3
"""Checks that two lists of tape files hold the same files.

  same_files.py EXPECTED ACTUAL

Each argument is the output of `bitloom-cli scan --json` (one object with
"files") or of `bitloom-cli record --json` (one file object a line; a file
printed again after a revision replaces the earlier line of its name). Files
are compared by speed, kind, verdict and bytes; the leader bytes before the
sync byte are left out, since a sound server that wakes up for the first
frames of a stream may cut the leader's first few bytes; and a high-speed
file may end in one byte more, read from the cycles the server's resampler
leaves after the last bit (its checks still hold, and it loads the same).
"""
import json
import sys


def files_of(path):
    with open(path) as f:
        text = f.read()
    try:
        return json.loads(text)["files"]
    except (json.JSONDecodeError, KeyError, TypeError):
        pass
    by_name = {}
    for line in text.splitlines():
        if line.strip():
            record = json.loads(line)
            by_name[record["name"]] = record
    return list(by_name.values())


def past_leader(raw_hex):
    raw = bytes.fromhex(raw_hex)
    i = 0
    while i < len(raw) and raw[i] == raw[0]:
        i += 1
    return raw[i:]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    expected, actual = files_of(sys.argv[1]), files_of(sys.argv[2])
    faults = []
    if len(expected) != len(actual):
        faults.append(f"{len(expected)} files expected, {len(actual)} found")
    for e, a in zip(expected, actual):
        for key in ("speed", "kind", "ok"):
            if e[key] != a[key]:
                faults.append(f"{a['name']}: {key} {a[key]}, expected {e[key]}")
        want, got = past_leader(e["raw"]), past_leader(a["raw"])
        if e["speed"] == "HI" and len(got) == len(want) + 1:
            got = got[:-1]
        if want != got:
            faults.append(f"{a['name']}: other bytes than {e['name']}")
    for fault in faults:
        print(f"FAIL: {fault}")
    if not faults:
        print(f"{len(actual)} files, each with the same bytes")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
