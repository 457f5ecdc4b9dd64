// What Bitloom opens from BASIC text, a tokenised BASIC file and a load module, saved as a clean
// WAV, loads on the emulated machines with their ROMs' own CLOAD and SYSTEM: memory holds the
// program or the blocks, LIST shows the lines, the entry point runs.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { expectFromRaw, fromHex, runLoad } from "../emulator/loads.mjs";

const cli = process.env.BITLOOM_CLI;
const skip = !cli && "BITLOOM_CLI not set";

function inTemp(body) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "bitloom-load-opened-"));
    try {
        return body(dir);
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

// The input opened by Bitloom, written as a clean WAV at `speed` (or its own), loaded by `model`.
function loadOpened(dir, { input, bytes, readSpeed = [], speed = [], model, cass, list = true }) {
    const file = path.join(dir, input);
    fs.writeFileSync(file, bytes);
    const opened = JSON.parse(execFileSync(cli, ["scan", file, "--json", ...readSpeed])).files;
    assert.equal(opened.length, 1);
    const wav = path.join(dir, "out.wav");
    execFileSync(cli, ["save", file, wav, "--as", "wav", ...readSpeed, ...speed]);
    const written = JSON.parse(execFileSync(cli, ["scan", wav, "--json"])).files[0];
    const expect = expectFromRaw(written.speed, fromHex(written.raw));
    if (expect.kind === "system") expect.marker = { address: 0x6000, value: 0x5a };
    runLoad({ model, cass, wav, expect, list });
}

// Keywords and names in lower case; strings and remarks in capitals, which a Model I without its
// lower-case kit shows as they are.
const text = '10 rem LOADED\r\n20 print "HI";:? 2\r\n30 for i=1to3:next i\r\n40 if a then 10 else 20\r\n';

test("BASIC text CLOADs on Level II, at low and at high speed", { skip }, () => {
    inTemp((dir) => {
        loadOpened(dir, { input: "prog.txt", bytes: text, model: "m1l2" });
        loadOpened(dir, { input: "prog.txt", bytes: text, speed: ["--speed", "HI"], model: "m3", cass: "h" });
    });
});

test("Level I text CLOADs on Level I", { skip }, () => {
    inTemp((dir) => {
        loadOpened(dir, { input: "prog.txt", bytes: "10 print 42\n20 end\n", readSpeed: ["--speed", "L1"], model: "m1l1" });
    });
});

test("a tokenised BASIC file CLOADs on Level II", { skip }, () => {
    inTemp((dir) => {
        const file = path.join(dir, "prog.txt");
        fs.writeFileSync(file, text);
        execFileSync(cli, ["save", file, path.join(dir, "prog.bas"), "--as", "bas"]);
        loadOpened(dir, { input: "again.bas", bytes: fs.readFileSync(path.join(dir, "prog.bas")), model: "m1l2" });
    });
});

test("a load module loads with SYSTEM and its entry point runs", { skip }, () => {
    // LD A,5Ah; LD (6000h),A; JR $ at 5200h, entered there; a second block of data beside it.
    const code = [0x3e, 0x5a, 0x32, 0x00, 0x60, 0x18, 0xfe];
    const cmd = Uint8Array.from([
        0x05, 0x04, ...Buffer.from("MARK"),
        0x01, code.length + 2, 0x00, 0x52, ...code,
        0x01, 0x02, 0x00, 0x53, ...Array.from({ length: 256 }, (_, i) => i),
        0x02, 0x02, 0x00, 0x52,
    ]);
    inTemp((dir) => {
        loadOpened(dir, { input: "mark.cmd", bytes: cmd, model: "m1l2" });
    });
});
