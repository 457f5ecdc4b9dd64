// Tapes the machines' own ROMs write, for the rescue corpus: each BASIC program is typed into an
// emulated Model I Level I, Model I Level II and Model III (at both of its speeds) and saved with
// CSAVE; each machine-code program is put in the memory of the three Level II machines and
// written as a SYSTEM tape by a routine that calls the ROM's own cassette routines
// (../emulator/system_tape.mjs). What the machine writes to its cassette port is rendered as WAV
// at 22.05, 44.1 and 48 kHz, and Level I's also with its leader ramping from fast spacing. The
// bytes each file must hold come from the machine's memory, not from a decoder.
//
//   node tests/rescue/rom_tapes.mjs DIR [--quick]
//
// Writes DIR/rom-*.wav and DIR/rom-manifest.json (entries as the corpus tool's manifest has them;
// the 44.1 kHz recording of each is the one the corpus degrades). Without pasmo the SYSTEM
// tapes are left out.
import fs from "node:fs";
import path from "node:path";
import { Machine, rampLeader, writesToSamples, writeWav } from "../emulator/machine.mjs";
import { writeSystemTape, writerCode } from "../emulator/system_tape.mjs";

const PROGRAMS = [
    ["10 print \"hello from the tape\"", "20 for i=1 to 10", "30 print i;i*i", "40 next i", "50 end"],
    [
        "10 rem a longer program, with strings and numbers",
        "20 a$=\"the quick brown fox jumps over the lazy dog\"",
        "30 for j=1 to len(a$)",
        "40 print mid$(a$,j,1);",
        "50 next j",
        "60 b=3.14159*2",
        "70 if b>6 then print \"more\" else print \"less\"",
        "80 data 1,2,3,4,5,6,7,8,9,10",
        "90 read x:print x",
        "100 goto 90",
    ],
    ["10 input \"your name\";n$", "20 print \"hi \";n$", "30 end"],
];

// Machine-code programs: one block; three, two of them a whole 256 bytes (count 0); two regions,
// one holding every byte value (the markers and sync bytes among them).
const HELLO_TEXT = [..."HELLO FROM A SYSTEM TAPE"].map((c) => c.charCodeAt(0));
const SYSTEM_PROGRAMS = [
    {
        name: "HELLO",
        entry: 0x6000,
        regions: [
            {
                start: 0x6000,
                // ld hl,600eh (the text); ld de,3c00h; ld bc,length; ldir; jr $; the text
                bytes: [0x21, 0x0e, 0x60, 0x11, 0x00, 0x3c, 0x01, HELLO_TEXT.length, 0, 0xed, 0xb0, 0x18, 0xfe, 0, ...HELLO_TEXT],
            },
        ],
    },
    {
        name: "TABLES",
        entry: 0x5800,
        regions: [
            {
                start: 0x5800,
                // jr $; a sine table; squares
                bytes: [
                    0x18,
                    0xfe,
                    ...Array.from({ length: 256 }, (_, i) => Math.round(127.5 + 127.5 * Math.sin((Math.PI * i) / 128))),
                    ...Array.from({ length: 444 }, (_, i) => (i * i) & 0xff),
                ],
            },
        ],
    },
    {
        name: "TWOPRT",
        entry: 0x5000,
        regions: [
            // ld hl,6800h; ld de,3c00h; ld bc,300; ldir; jr $
            { start: 0x5000, bytes: [0x21, 0x00, 0x68, 0x11, 0x00, 0x3c, 0x01, 0x2c, 0x01, 0xed, 0xb0, 0x18, 0xfe] },
            { start: 0x6800, bytes: Array.from({ length: 300 }, (_, i) => (i * 7 + 0x3c) & 0xff) },
        ],
    },
];

// Level I keeps its program from 4200h.
const LEVEL1_START = 0x4200;
// Level II and the Model III: the start and end of the program text.
const TXTTAB = 0x40a4;
const PROGRAM_END = 0x40f9;

const MACHINES = [
    { id: "m1l1", model: "m1l1", speed: "L1", save: "csave\n" },
    { id: "m1l2", model: "m1l2", speed: "L2", save: 'csave "a"\n' },
    { id: "m3l", model: "m3", cass: "l", speed: "L2", save: 'csave "a"\n' },
    { id: "m3h", model: "m3", cass: "h", speed: "HI", save: 'csave "a"\n' },
];
const RATES = [22050, 44100, 48000];

function hex(bytes) {
    return Buffer.from(bytes).toString("hex");
}

// What the tape must hold after its sync byte, from memory.
function payloadOf(m) {
    const start = m.peekWord(TXTTAB);
    const end = m.peekWord(PROGRAM_END);
    const header = [0xd3, 0xd3, 0xd3, "A".charCodeAt(0)];
    return [...header, ...m.memory(start, end - start)];
}

// Level I's CSAVE writes the start and end address of its text (high byte first), the text, and
// a checksum that brings the text's sum to 0; the end is the ROM's pointer past the last line.
const LEVEL1_END = 0x406c;
function level1Payload(m) {
    const end = m.peekWord(LEVEL1_END);
    const data = [...m.memory(LEVEL1_START, end - LEVEL1_START)];
    let sum = 0;
    for (const b of data) sum += b;
    return [LEVEL1_START >> 8, LEVEL1_START & 0xff, end >> 8, end & 0xff, ...data, (0x100 - (sum & 0xff)) & 0xff];
}

function render(dir, manifest, name, writes, clockHz, file, rates, condition) {
    for (const rate of rates) {
        const samples = writesToSamples(writes, clockHz, rate);
        // Half a second of quiet on each side, as a recording has.
        const padded = new Float32Array(samples.length + rate);
        padded.set(samples.map((v) => v * 0.7), rate / 2);
        const wav = `${name}-${rate}.wav`;
        fs.writeFileSync(path.join(dir, wav), writeWav(padded, rate));
        manifest.push({ wav, condition: condition ?? (rate === 44100 ? "" : "rate"), source: "rom", files: [file] });
    }
}

function main() {
    const dir = process.argv[2];
    const quick = process.argv.includes("--quick");
    if (!dir) {
        console.error("usage: rom_tapes.mjs DIR [--quick]");
        process.exit(64);
    }
    fs.mkdirSync(dir, { recursive: true });
    const manifest = [];
    const programs = quick ? PROGRAMS.slice(0, 1) : PROGRAMS;
    for (const machine of MACHINES) {
        programs.forEach((lines, p) => {
            const m = new Machine(machine.model).boot({ cass: machine.cass });
            for (const line of lines) {
                if (!m.typeAndWait(`${line}\n`, { seconds: 20 })) throw new Error(`${machine.id}: typing stalled`);
            }
            m.clearCassetteWrites();
            m.type(machine.save);
            if (!m.runUntilMotorOff({ seconds: 240 })) throw new Error(`${machine.id}: CSAVE never stopped the motor`);
            // After the save: the ROM has stored the last line typed by the time it takes CSAVE.
            const payload = machine.speed === "L1" ? level1Payload(m) : payloadOf(m);
            const name = `rom${machine.id}p${p + 1}`;
            const file = { name: `${machine.id}-${p + 1}`, speed: machine.speed, kind: "BAS", payload: hex(payload) };
            render(dir, manifest, name, m.cassetteWrites, m.clockHz, file, RATES);
            if (machine.speed === "L1") {
                const ramped = rampLeader(m.cassetteWrites, m.clockHz);
                render(dir, manifest, `${name}-ramp`, ramped, m.clockHz, file, [44100], "ramp");
            }
        });
    }
    let pasmo = true;
    try {
        writerCode();
    } catch {
        pasmo = false;
        console.error("no pasmo: the ROM's SYSTEM tapes are left out");
    }
    const systems = pasmo ? (quick ? SYSTEM_PROGRAMS.slice(0, 1) : SYSTEM_PROGRAMS) : [];
    for (const machine of MACHINES.filter((x) => x.speed !== "L1")) {
        systems.forEach((program, p) => {
            const m = new Machine(machine.model).boot({ cass: machine.cass });
            const payload = writeSystemTape(m, program);
            const file = { name: `${machine.id}-s${p + 1}`, speed: machine.speed, kind: "SYS", payload: hex(payload) };
            render(dir, manifest, `rom${machine.id}s${p + 1}`, m.cassetteWrites, m.clockHz, file, RATES);
        });
    }
    fs.writeFileSync(path.join(dir, "rom-manifest.json"), JSON.stringify(manifest, null, 1) + "\n");
}

main();
