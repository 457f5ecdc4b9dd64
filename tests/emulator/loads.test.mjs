// What bitloom-cli saves loads on the machine: the ROMs of an emulated Model I (Level I and
// Level II) and Model III load the clean WAVs (at the file's own speed and converted) with
// CLOAD and SYSTEM and must hold every byte of the tape in memory; the .cas files must read
// back as the same program through a third party's cassette reader.
//
// Environment: BITLOOM_CLI (bitloom-cli), BITLOOM_MAKE_LOAD_TAPES (the tape maker),
// BITLOOM_SAMPLE (the sample recording), BITLOOM_LOAD_DIR (a scratch folder).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, test } from "node:test";
import { Worker } from "node:worker_threads";
import { CassetteSpeed, decodeCassette } from "trs80-base";
import { expectFromManifest, expectFromRaw, fromHex, level2Listing } from "./loads.mjs";

const env = (name) => {
    const v = process.env[name];
    if (!v) throw new Error(`${name} is not set`);
    return v;
};
const cli = env("BITLOOM_CLI");
const dir = env("BITLOOM_LOAD_DIR");
fs.rmSync(dir, { recursive: true, force: true });
fs.mkdirSync(dir, { recursive: true });

function run(program, args) {
    const r = spawnSync(program, args, { encoding: "utf8" });
    if (r.status !== 0) throw new Error(`${path.basename(program)} ${args.join(" ")}: ${r.status}\n${r.stderr}`);
    return r.stdout;
}

run(env("BITLOOM_MAKE_LOAD_TAPES"), [dir]);
const manifest = JSON.parse(fs.readFileSync(path.join(dir, "manifest.json"), "utf8"));

// Every tape: the recording, which file of it, and what it must load as.
const tapes = [];
manifest.sample.forEach((s, i) => {
    tapes.push({ label: `sample file ${i + 1}`, wav: env("BITLOOM_SAMPLE"), file: i + 1, expect: expectFromRaw(s.speed, fromHex(s.raw)), list: true });
});
for (const t of manifest.tapes) {
    const expect = expectFromManifest(t);
    const label = `${t.wav.replace(".wav", "")} ${t.speed} ${t.kind}${t.held ? " held" : ""}${t.dataBytes ? ` ${t.dataBytes % 8}/8` : ""}`;
    tapes.push({ label, wav: path.join(dir, t.wav), file: 1, expect, list: (t.lines ?? 0) > 0 && t.lines <= 12 });
}

// The machines that load each speed: Level II tapes on the Model I and on the Model III at L.
const MACHINES = {
    L1: [{ model: "m1l1" }],
    L2: [{ model: "m1l2" }, { model: "m3", cass: "l" }],
    HI: [{ model: "m3", cass: "h" }],
};
const OTHER_SPEED = { L2: "HI", HI: "L2" };

const jobs = [];
tapes.forEach((t, n) => {
    const save = (name, extra) => {
        const out = path.join(dir, `out${n}-${name}`);
        run(cli, ["save", t.wav, out, "--files", String(t.file), ...extra]);
        return out;
    };
    const own = save("own.wav", ["--wav"]);
    for (const m of MACHINES[t.expect.speed]) {
        jobs.push({ name: `${t.label}: clean WAV on ${m.model}${m.cass ? ` at ${m.cass}` : ""}`, job: { ...m, wav: own, expect: t.expect, list: t.list } });
    }
    const other = OTHER_SPEED[t.expect.speed];
    if (other && t.expect.kind !== "level1") {
        const converted = save(`${other}.wav`, ["--wav", "--speed", other]);
        for (const m of MACHINES[other]) {
            jobs.push({ name: `${t.label}: converted to ${other} on ${m.model}${m.cass ? ` at ${m.cass}` : ""}`, job: { ...m, wav: converted, expect: { ...t.expect, speed: other }, list: false } });
        }
    }
    t.cas = save("tape.cas", []);
});

// The loads, shared out over worker threads; each test waits for its own.
const workers = Array.from({ length: Math.max(1, Math.min(os.availableParallelism(), 8)) },
    () => new Worker(new URL("./load_worker.mjs", import.meta.url)));
const pending = new Map();
const queue = jobs.map((j, id) => ({ id, job: j.job }));
for (const w of workers) {
    w.on("message", (r) => {
        pending.get(r.id)(r);
        pending.delete(r.id);
        const next = queue.shift();
        if (next) w.postMessage(next);
    });
    const first = queue.shift();
    if (first) w.postMessage(first);
}
const results = jobs.map((_, id) => new Promise((resolve) => pending.set(id, resolve)));
after(() => workers.forEach((w) => w.terminate()));

jobs.forEach((j, id) => {
    test(j.name, async () => {
        const r = await results[id];
        assert.ok(r.ok, r.message);
    });
});

// The leaders the ROMs write: a .cas reader may take a shorter one for no tape at all.
const ROM_LEADER = { L1: 128, L2: 255 };

for (const t of tapes) {
    test(`${t.label}: .cas reads back as the same ${t.expect.kind}`, () => {
        const bytes = new Uint8Array(fs.readFileSync(t.cas));
        const e = t.expect;
        if (e.speed === "HI") {
            assert.ok(bytes.subarray(0, 256).every((b) => b === 0x55) && bytes[256] === 0x7f, "no high-speed leader and sync byte");
        } else {
            const zeros = bytes.findIndex((b) => b !== 0);
            assert.ok(zeros >= ROM_LEADER[e.speed], `a leader of ${zeros} bytes, shorter than the ROM's ${ROM_LEADER[e.speed]}`);
        }
        const cassette = decodeCassette(bytes);
        assert.ok(cassette, "not taken as a cassette");
        assert.equal(cassette.files.length, 1);
        const { file, speed } = cassette.files[0];
        assert.equal(speed, e.speed === "HI" ? CassetteSpeed.HIGH_SPEED : CassetteSpeed.LOW_SPEED);
        assert.equal(file.error, undefined, file.error);
        if (e.kind === "basic") {
            assert.equal(file.className, "BasicProgram");
            assert.deepEqual(file.asAscii().split("\n").filter((l) => l), level2Listing(e.program));
        } else if (e.kind === "system") {
            assert.equal(file.className, "SystemProgram");
            assert.equal(file.filename, e.name);
            assert.equal(file.entryPointAddress, e.entry);
            assert.deepEqual(file.chunks.map((c) => [c.loadAddress, Buffer.from(c.data).toString("hex"), c.isChecksumValid()]),
                e.blocks.map((b) => [b.address, Buffer.from(b.data).toString("hex"), true]));
        } else {
            // A Level I tape is no program to this reader: its bytes are the tape's own.
            const end = e.start + e.payload.length;
            const want = [e.start >> 8, e.start & 0xff, end >> 8, end & 0xff, ...e.payload];
            assert.deepEqual([...file.binary.subarray(0, want.length)], want);
        }
    });
}
