// BASIC text typed at the emulated ROMs is the program Bitloom makes of the same text: lower case,
// extra blanks, "?", ELSE, remarks and DATA as the Level II ROM tokenises them, read from its
// memory; and the tape each ROM's CSAVE writes of the typed lines is the one Bitloom makes of the
// text, Level II and Level I.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { Machine, writesToSamples, writeWav } from "../emulator/machine.mjs";

const cli = process.env.BITLOOM_CLI;
const skip = !cli && "BITLOOM_CLI not set";

const level2Lines = [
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
const level1Lines = ["5 a=1", "10 print 42", "20  p.\"Hi\";a", "30 end"];

// The driver types capitals with SHIFT, which gives Level II its lower-case codes: typed with
// its case swapped, the ROM gets each character of the text as it is. Level I knows capitals only
// and takes plain keys as them.
const swapped = (l) => [...l].map((c) => (c === c.toLowerCase() ? c.toUpperCase() : c.toLowerCase())).join("");

function typed(model, lines) {
    const m = new Machine(model).boot();
    const keys = model === "m1l1" ? (l) => l.toLowerCase() : swapped;
    for (const line of lines) assert.ok(m.typeAndWait(keys(line) + "\n", { seconds: 20 }), line);
    m.runFor(0.3);
    return m;
}

function inTemp(body) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "bitloom-tokenise-"));
    try {
        return body(dir);
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

function bitloom(...args) {
    return execFileSync(cli, args);
}

// The bytes after the leader and sync byte of each file of a recording or tape, as Bitloom reads them.
function afterSync(file, ...options) {
    const scan = JSON.parse(bitloom("scan", file, "--json", ...options));
    return scan.files.map((f) => {
        const raw = Buffer.from(f.raw, "hex");
        let i = 0;
        while (raw[i] === 0) i++;
        return raw.subarray(i + 1).toString("hex");
    });
}

test("the Level II ROM's program for typed lines is Bitloom's for the same text", { skip }, () => {
    const m = typed("m1l2", level2Lines);
    const start = m.peekWord(0x40a4);
    const rom = Buffer.from(m.memory(start, m.peekWord(0x40f9) - start));
    assert.equal(start, 0x42e9);
    inTemp((dir) => {
        const text = path.join(dir, "typed.txt");
        fs.writeFileSync(text, level2Lines.join("\r\n") + "\r\n");
        bitloom("save", text, path.join(dir, "typed.bas"), "--as", "bas");
        const ours = fs.readFileSync(path.join(dir, "typed.bas"));
        assert.equal(ours[0], 0xff);
        // The ROM keeps one more 00h after the end marker.
        assert.equal(ours.subarray(1).toString("hex"), rom.subarray(0, ours.length - 1).toString("hex"));
    });
});

for (const c of [
    { model: "m1l2", lines: level2Lines, save: 'csave "a"\n', speed: [] },
    { model: "m1l1", lines: level1Lines, save: "csave\n", speed: ["--speed", "L1"] },
]) {
    test(`${c.model}: CSAVE of the typed lines writes the tape Bitloom makes of the text`, { skip }, () => {
        const m = typed(c.model, c.lines);
        m.clearCassetteWrites();
        m.type(c.save);
        assert.ok(m.runUntilMotorOff({ seconds: 120 }), "CSAVE never stopped the motor");
        inTemp((dir) => {
            const recorded = path.join(dir, "csave.wav");
            fs.writeFileSync(recorded, writeWav(writesToSamples(m.cassetteWrites, m.clockHz, 44100), 44100));
            const text = path.join(dir, "a.txt");
            fs.writeFileSync(text, c.lines.join("\n") + "\n");
            assert.deepEqual(afterSync(text, ...c.speed), afterSync(recorded));
        });
    });
}
