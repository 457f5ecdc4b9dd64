// SYSTEM (machine-code) tapes written by the machine itself: a program's bytes are put in the
// emulated machine's memory beside system_writer.asm (assembled with pasmo), which the SYSTEM
// command starts and which writes the tape through the ROM's own cassette routines.
//
//   import { writeSystemTape, systemPayload } from "./emulator/system_tape.mjs";
//
//   const program = { name: "HELLO", entry: 0x6000, regions: [{ start: 0x6000, bytes: [...] }] };
//   const m = new Machine("m1l2").boot();     // Model I Level II or Model III (cass "h" or "l")
//   const payload = writeSystemTape(m, program);  // m.cassetteWrites holds the tape; payload is
//                                                 // what it must hold after its sync byte
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const WRITER_ORG = 0x7e00;
const here = path.dirname(fileURLToPath(import.meta.url));
let writer;

// The writer's machine code; throws when pasmo is not installed.
export function writerCode() {
    if (!writer) {
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), "bitloom-writer-"));
        try {
            const bin = path.join(dir, "writer.bin");
            execFileSync("pasmo", ["--bin", path.join(here, "system_writer.asm"), bin], { stdio: "pipe" });
            writer = fs.readFileSync(bin);
        } finally {
            fs.rmSync(dir, { recursive: true, force: true });
        }
    }
    return writer;
}

// The name as the tape holds it: six characters, padded with spaces.
function nameBytes(name) {
    return [...name.padEnd(6, " ").slice(0, 6)].map((c) => c.charCodeAt(0));
}

// What a SYSTEM tape of these regions holds after its sync byte, as read from the machine's
// memory: the header byte and name, load blocks of at most 256 bytes (marker, count with 0 for
// 256, address low byte first, data, the 8-bit sum of the address bytes and the data), and the
// transfer record.
export function systemPayload(m, program) {
    const out = [0x55, ...nameBytes(program.name)];
    for (const r of program.regions) {
        for (let at = 0; at < r.bytes.length; at += 256) {
            const address = r.start + at;
            const data = m.memory(address, Math.min(256, r.bytes.length - at));
            let sum = (address & 0xff) + (address >> 8);
            for (const b of data) sum += b;
            out.push(0x3c, data.length & 0xff, address & 0xff, address >> 8, ...data, sum & 0xff);
        }
    }
    out.push(0x78, program.entry & 0xff, program.entry >> 8);
    return out;
}

// Loads the program and the writer, starts the writer from the SYSTEM command's prompt and runs
// until the motor stops; gives the bytes the tape must hold after its sync byte.
export function writeSystemTape(m, program, { seconds = 240 } = {}) {
    const code = writerCode();
    const table = WRITER_ORG + code.length;
    for (const r of program.regions) {
        if (r.bytes.length === 0 || r.start < 0x4400 || r.start + r.bytes.length > WRITER_ORG) {
            throw new Error(`${program.name}: a region must be 1 byte or more between 4400h and the writer`);
        }
        r.bytes.forEach((b, i) => m.poke(r.start + i, b));
    }
    code.forEach((b, i) => m.poke(WRITER_ORG + i, b));
    const t = [...nameBytes(program.name), program.entry & 0xff, program.entry >> 8, program.regions.length];
    for (const r of program.regions) t.push(r.start & 0xff, r.start >> 8, r.bytes.length & 0xff, r.bytes.length >> 8);
    t.forEach((b, i) => m.poke(table + i, b));

    if (!m.typeAndWait("system\n", { seconds: 5 }) || !m.runUntilText("*?", { seconds: 5 })) {
        throw new Error(`${m.model}: no SYSTEM prompt`);
    }
    m.clearCassetteWrites();
    m.type(`/${WRITER_ORG}\n`);
    if (!m.runUntilMotorOff({ seconds })) throw new Error(`${m.model}: the SYSTEM writer never stopped the motor`);
    return systemPayload(m, program);
}
