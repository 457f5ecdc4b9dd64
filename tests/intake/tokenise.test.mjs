// BASIC text with lower case, extra blanks, "?", ELSE, remarks and DATA, typed at the emulated
// Level II ROM and read back from its memory, is the program bitloom-cli makes of the same text.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { Machine } from "../emulator/machine.mjs";

const cli = process.env.BITLOOM_CLI;
const lines = [
    "10 print 1",
    "20   ? 2 : a=1",
    "  30 fora=1to2:next",
    '40 data  a, b ,"c:d" : print',
    "50 rem  x ? y",
    "60 a=1 ' c",
    "70 if a then 1 else 2",
    "80 bottom=3:a=1:else 2",
    "90 inputa:x=inp(1)+point(1,2):err:erl:error 1",
    '100 a$="x"+chr$(65):?tab(3);',
    "110 ifa<>bthen:",
    "120 a = 1  ",
];

test("the ROM's program for typed lines is bitloom's for the same text", { skip: !cli && "BITLOOM_CLI not set" }, () => {
    const m = new Machine("m1l2").boot();
    // The driver types capitals with SHIFT, which gives the Model I's lower-case codes: typed with
    // its case swapped, the ROM gets each character of the text as it is.
    const swapped = (l) => [...l].map((c) => (c === c.toLowerCase() ? c.toUpperCase() : c.toLowerCase())).join("");
    for (const line of lines) assert.ok(m.typeAndWait(swapped(line) + "\n", { seconds: 20 }), line);
    m.runFor(0.3);
    const start = m.peekWord(0x40a4);
    const end = m.peekWord(0x40f9);
    const rom = Buffer.from(m.memory(start, end - start));

    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "bitloom-tokenise-"));
    try {
        const text = path.join(dir, "typed.txt");
        const bas = path.join(dir, "typed.bas");
        fs.writeFileSync(text, lines.join("\r\n") + "\r\n");
        execFileSync(cli, ["save", text, bas, "--as", "bas"]);
        const ours = fs.readFileSync(bas);
        assert.equal(ours[0], 0xff);
        assert.equal(start, 0x42e9);
        // The ROM keeps one more 00h after the end marker.
        assert.equal(ours.subarray(1).toString("hex"), rom.subarray(0, ours.length - 1).toString("hex"));
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
});
