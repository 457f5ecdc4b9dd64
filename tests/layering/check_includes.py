#!/usr/bin/env python3
"""Checks every #include of the tree against the table of allowed folders.

  check_includes.py SOURCE_DIR [TABLE]

Fails, naming each offending line, when a file includes a project header of a
folder its own folder does not stand on, when a file of a folder that does not
name wx includes a wx header (or one that does not name win32 a Windows
header, or one that does not name portaudio a PortAudio or ALSA
header), when a folder holding sources is missing from
the table, or when the table itself breaks one of its "never" rules.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
SKIP_DIRS = {".git"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Outside toolkits' headers, by the name that stands for them in the table.
TOOLKITS = {"wx", "win32", "portaudio"}
WINDOWS_HEADERS = {"windows.h", "commctrl.h", "commdlg.h", "shellapi.h", "shlobj.h", "winuser.h", "wingdi.h",
                   "mmsystem.h"}


def toolkit_of(target):
    if target.startswith("wx/"):
        return "wx"
    if target.lower() in WINDOWS_HEADERS:
        return "win32"
    if target == "portaudio.h" or target.startswith("alsa/"):
        return "portaudio"
    return None


def read_table(path):
    stands_on = {}
    never = []  # (folders, folders they must never reach)
    with open(path) as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line:
                sys.exit(f"{path}:{n}: expected 'folder: folders it stands on'")
            left, right = line.split(":", 1)
            if left.startswith("never "):
                never.append((left.split()[1:], right.split()))
                continue
            stands_on[left.strip()] = right.split()
    for folder, deps in stands_on.items():
        for d in deps:
            if d not in TOOLKITS and d not in stands_on:
                sys.exit(f"{path}: {folder} stands on {d}, which the table does not name")
    return stands_on, never


def reachable(stands_on):
    """Each folder with everything it may include, itself first."""
    closure = {}

    def visit(folder, seen):
        if folder in closure:
            return closure[folder]
        if folder in seen:
            sys.exit(f"the table has a cycle through {folder}")
        result = {folder}
        for d in stands_on.get(folder, []):
            # A toolkit's headers are for the folder that names it, not for those above it.
            result |= {d} if d in TOOLKITS else visit(d, seen | {folder}) - TOOLKITS
        closure[folder] = result
        return result

    for folder in stands_on:
        visit(folder, set())
    return closure


def owner(path, folders):
    """The longest folder of the table that holds path, or None."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    root = os.path.abspath(sys.argv[1])
    table = sys.argv[2] if len(sys.argv) == 3 else os.path.join(root, "tests", "layering", "layers.txt")
    stands_on, never = read_table(table)
    allowed = reachable(stands_on)
    faults = []
    for lower, upper in never:
        for folder in lower:
            for bad in sorted(allowed.get(folder, set()) & set(upper)):
                faults.append(f"{table}: the table lets {folder}/ reach {bad}/, which it must never do")
    checked = 0
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS and not d.startswith("build"))
        for name in sorted(filenames):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
            folder = owner(os.path.dirname(rel), stands_on)
            if folder is None:
                faults.append(f"{rel}: its folder is not in the table")
                continue
            checked += 1
            with open(os.path.join(dirpath, name), errors="replace") as f:
                for n, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, target = m.groups()
                    if kind == "<":
                        toolkit = toolkit_of(target)
                        if toolkit and toolkit not in allowed[folder]:
                            faults.append(f"{rel}:{n}: {folder}/ may not include {toolkit} headers (<{target}>)")
                        continue
                    target_folder = owner(os.path.dirname(target), stands_on)
                    if target_folder is None:
                        if not os.path.exists(os.path.join(dirpath, target)):
                            faults.append(f'{rel}:{n}: "{target}" is in no folder of the table')
                        continue
                    if target_folder not in allowed[folder]:
                        faults.append(f'{rel}:{n}: {folder}/ may not include "{target}" ({target_folder}/)')
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) against the layering ({table})")
        return 1
    print(f"{checked} files: every include follows {os.path.relpath(table, root)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
