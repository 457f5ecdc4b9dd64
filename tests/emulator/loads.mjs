// What the load test expects of a tape, and one load of a WAV into an emulated machine with
// the ROM's own command, checked against memory. Shared by the test and its worker threads.
import fs from "node:fs";
import { decodeBasicProgram } from "trs80-base";
import { Machine } from "./machine.mjs";

export const BASIC_START = { m1l2: 0x42e9, m3: 0x43e9 };
const BASIC_END_POINTER = 0x40f9;
const MODEL1_BASIC_START = 0x42e9;
const HALT = 0x76;
const [TRAP_FROM, TRAP_TO] = [0x5000, 0xc000];

export function fromHex(hex) {
    return Uint8Array.from(Buffer.from(hex, "hex"));
}

// The bytes of a high-speed stream after its sync byte, framing bits dropped.
export function unframe(stream) {
    const count = Math.floor((stream.length * 8) / 9);
    const out = new Uint8Array(count);
    const bit = (i) => (stream[i >> 3] >> (7 - (i & 7))) & 1;
    for (let n = 0; n < count; n++) {
        let v = 0;
        for (let k = 1; k <= 8; k++) v = (v << 1) | bit(n * 9 + k);
        out[n] = v;
    }
    return out;
}

function parseSystem(data) {
    let at = 1;
    const name = Buffer.from(data.subarray(at, at + 6)).toString("latin1").trimEnd();
    at += 6;
    const blocks = [];
    while (data[at] === 0x3c) {
        const count = data[at + 1] || 256;
        const address = data[at + 2] | (data[at + 3] << 8);
        blocks.push({ address, data: data.slice(at + 4, at + 4 + count) });
        at += 5 + count;
    }
    if (data[at] !== 0x78) throw new Error("SYSTEM tape without its transfer record");
    return { kind: "system", name, blocks, entry: data[at + 1] | (data[at + 2] << 8) };
}

// A tape's expected content from the image it was built from: the bundled sample's raw bytes.
export function expectFromRaw(speed, raw) {
    let data;
    if (speed === "HI") {
        data = unframe(raw.subarray(257));
    } else {
        let at = 0;
        while (raw[at] === 0) at++;
        data = raw.subarray(at + 1);
    }
    if (speed === "L1") {
        const start = (data[0] << 8) | data[1];
        const end = (data[2] << 8) | data[3];
        return { speed, kind: "level1", start, payload: data.slice(4, 4 + end - start) };
    }
    if (data[0] === 0xd3) return { speed, kind: "basic", name: String.fromCharCode(data[3]), program: data.slice(4) };
    return { speed, ...parseSystem(data) };
}

export function expectFromManifest(t) {
    if (t.kind === "basic" && t.speed !== "L1") {
        return { speed: t.speed, kind: "basic", name: t.name, program: fromHex(t.program) };
    }
    if (t.kind === "system") {
        return {
            speed: t.speed,
            kind: "system",
            name: t.name,
            blocks: t.blocks.map((b) => ({ address: b.address, data: fromHex(b.data) })),
            entry: t.entry,
            marker: t.marker,
        };
    }
    return { speed: t.speed, kind: "level1", start: t.start, payload: fromHex(t.payload), listed: t.kind === "basic" };
}

// A Level II program as it stands from `start`: the ROM links the lines anew where it loads them.
export function relink(program, start) {
    const out = Uint8Array.from(program);
    let at = 0;
    while (at + 1 < out.length && (program[at] | program[at + 1]) !== 0) {
        let end = at + 4;
        while (end < out.length && out[end] !== 0) end++;
        const next = start + end + 1;
        out[at] = next & 0xff;
        out[at + 1] = next >> 8;
        at = end + 1;
    }
    return out;
}

export function level2Listing(program) {
    const p = decodeBasicProgram(Uint8Array.from([0xff, ...relink(program, MODEL1_BASIC_START)]));
    if (!p || p.error) throw new Error(`the expected program does not decode: ${p && p.error}`);
    return p.asAscii().split("\n").filter((l) => l !== "");
}

export function level1Listing(payload) {
    const lines = [];
    for (let at = 0; at + 2 < payload.length; ) {
        const number = payload[at] | (payload[at + 1] << 8);
        let end = at + 2;
        while (end < payload.length && payload[end] !== 0x0d) end++;
        lines.push(`${number} ${Buffer.from(payload.subarray(at + 2, end)).toString("latin1")}`);
        at = end + 1;
    }
    return lines;
}

const squash = (s) => s.replace(/\s+/g, " ").trim();

function firstDifference(got, want) {
    const n = Math.min(got.length, want.length);
    for (let i = 0; i < n; i++) if (got[i] !== want[i]) return i;
    return got.length === want.length ? -1 : n;
}

function compare(what, got, want) {
    const at = firstDifference(got, want);
    if (at < 0) return;
    const hex = (b) => (b === undefined ? "--" : b.toString(16).padStart(2, "0"));
    throw new Error(`${what}: ${got.length} bytes where ${want.length} were expected; ` +
        `first difference at +${at}: ${hex(got[at])} for ${hex(want[at])}`);
}

function screen(m) {
    return m.screenText().map((l) => l.trimEnd()).filter((l) => l).join("\n");
}

// READY and the input line under it, the cursor on it: the ROM is done and waits for a command.
function atPrompt(m) {
    const lines = m.screenText().map((l) => l.trimEnd()).filter((l) => l);
    return lines.length >= 2 && /^>[_#]?$/.test(lines[lines.length - 1]) && lines[lines.length - 2] === "READY";
}

function count(m, text) {
    return m.screenText().join("\n").split(text).length - 1;
}

// Loads one WAV into one machine with the command for its kind and checks memory against
// expect; with list, also that LIST shows the program. Throws with what went wrong.
export function runLoad({ model, cass, wav, expect, list }) {
    const m = new Machine(model).boot({ cass });
    m.mountWav(fs.readFileSync(wav));
    const seconds = m.tape.samples.length / m.tape.samplesPerSecond + 10;
    const fail = (why) => {
        throw new Error(`${why}\nscreen:\n${screen(m)}`);
    };

    if (expect.kind === "system") {
        // HALTs wherever the tape loads nothing, so that a wrong entry point cannot slide
        // through empty memory into the code.
        for (let a = TRAP_FROM; a < TRAP_TO; a++) m.poke(a, HALT);
        m.type("system\n");
        if (!m.runUntilText("*?", { seconds: 5 })) fail("no *? prompt after SYSTEM");
        const prompts = count(m, "*?");
        m.type(`${expect.name.toLowerCase()}\n`);
        if (!m.runUntilMotorOff({ seconds })) fail("the motor never stopped: the tape did not load to its end");
        if (!m.runUntil(() => count(m, "*?") > prompts, { seconds: 5 })) fail("no *? prompt after the load");
        for (const b of expect.blocks) compare(`block at ${b.address.toString(16)}h`, m.memory(b.address, b.data.length), b.data);
        if (expect.marker) {
            m.type("/\n");
            if (!m.runUntil(() => m.peek(expect.marker.address) === expect.marker.value, { seconds: 5 })) {
                fail(`running from the entry point left no mark (${m.peek(expect.marker.address).toString(16)}h)`);
            }
        }
        return {};
    }

    m.type("cload\n");
    if (!m.runUntilMotorOff({ seconds })) fail("the motor never stopped: the tape did not load to its end");
    // The ROM links the lines anew before it says READY.
    if (!m.runUntil(() => atPrompt(m), { seconds: 5 })) fail("no READY after CLOAD");
    if (expect.kind === "basic") {
        const start = BASIC_START[model];
        const end = m.peekWord(BASIC_END_POINTER);
        compare("program", m.memory(start, Math.max(0, end - start)), relink(expect.program, start));
    } else {
        compare("memory", m.memory(expect.start, expect.payload.length), expect.payload);
    }
    if (list) {
        const lines = expect.kind === "basic" ? level2Listing(expect.program) : level1Listing(expect.payload);
        m.type("list\n");
        const last = lines[lines.length - 1];
        const shown = () => m.screenText().map(squash);
        if (!m.runUntil(() => shown().includes(squash(last)), { seconds: 10 })) fail(`LIST did not show "${last}"`);
        const s = shown();
        for (const line of lines) if (!s.includes(squash(line))) fail(`LIST did not show "${line}"`);
    }
    return {};
}
