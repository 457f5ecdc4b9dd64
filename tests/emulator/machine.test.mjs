// The driver against the ROMs themselves: what one machine writes with CSAVE, rendered from its
// cassette port, loads back into another with CLOAD and lists the same.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Machine, rampLeader, readWav, writesToSamples, writeWav } from "./machine.mjs";
import { writeSystemTape, writerCode } from "./system_tape.mjs";

const cases = [
    { model: "m1l1", save: "csave\n", listed: [" 10  PRINT 42", " 20  END"] },
    { model: "m1l2", save: 'csave "a"\n', listed: ["10 PRINT 42", "20 END"] },
    { model: "m3", cass: "h", save: 'csave "a"\n', listed: ["10 PRINT 42", "20 END"] },
    { model: "m3", cass: "l", save: 'csave "a"\n', listed: ["10 PRINT 42", "20 END"] },
];

for (const c of cases) {
    test(`${c.model}${c.cass ? ` cass ${c.cass}` : ""}: CSAVE from the port loads back with CLOAD`, () => {
        const a = new Machine(c.model).boot({ cass: c.cass });
        assert.ok(a.typeAndWait("10 print 42\n20 end\n"));
        a.clearCassetteWrites();
        a.type(c.save);
        assert.ok(a.runUntilMotorOff({ seconds: 60 }), "CSAVE never stopped the motor");
        const motor = a.cassetteWrites.filter((w) => w.motor !== undefined).map((w) => w.motor);
        assert.deepEqual(motor, [true, false]);
        for (let i = 1; i < a.cassetteWrites.length; i++) assert.ok(a.cassetteWrites[i].t >= a.cassetteWrites[i - 1].t);

        const wav = writeWav(writesToSamples(a.cassetteWrites, a.clockHz, 44100), 44100);
        const { samples, samplesPerSecond } = readWav(wav);
        assert.equal(samplesPerSecond, 44100);

        const b = new Machine(c.model).boot({ cass: c.cass });
        b.mountSamples(samples, samplesPerSecond);
        b.type("cload\n");
        assert.ok(b.runUntilMotorOff({ seconds: 60 }), "CLOAD never stopped the motor");
        assert.ok(b.runUntilText(/READY[\s\S]*>/, { seconds: 2 }));
        b.type("list\n");
        assert.ok(b.runUntilText(c.listed[1], { seconds: 5 }), b.screenText().join("\n"));
        const screen = b.screenText().map((l) => l.trimEnd());
        for (const line of c.listed) assert.ok(screen.includes(line), screen.join("\n"));
    });
}

let pasmo = true;
try {
    writerCode();
} catch {
    pasmo = false;
}

// A program that shows its text, and a second region of every byte value, more than a block of it.
const text = [..."WRITTEN BY THE ROM"].map((c) => c.charCodeAt(0));
const program = {
    name: "RT",
    entry: 0x6000,
    regions: [
        // ld hl,600dh; ld de,3c00h; ld bc,length; ldir; jr $; the text
        { start: 0x6000, bytes: [0x21, 0x0d, 0x60, 0x11, 0x00, 0x3c, 0x01, text.length, 0, 0xed, 0xb0, 0x18, 0xfe, ...text] },
        { start: 0x6400, bytes: Array.from({ length: 300 }, (_, i) => (i * 7 + 0x3c) & 0xff) },
    ],
};

for (const c of cases.filter((x) => x.model !== "m1l1")) {
    test(`${c.model}${c.cass ? ` cass ${c.cass}` : ""}: a SYSTEM tape through the ROM's routines loads with SYSTEM and runs`, {
        skip: !pasmo && "pasmo is not installed",
    }, () => {
        const a = new Machine(c.model).boot({ cass: c.cass });
        const payload = writeSystemTape(a, program);
        // Header and name; blocks of 31, 256 and 44 bytes, each with five bytes around it; the
        // transfer record.
        assert.equal(payload.length, 7 + (5 + 31) + (5 + 256) + (5 + 44) + 3);
        assert.deepEqual(payload.slice(-3), [0x78, 0x00, 0x60]);

        const b = new Machine(c.model).boot({ cass: c.cass });
        b.mountSamples(writesToSamples(a.cassetteWrites, a.clockHz, 44100), 44100);
        assert.ok(b.typeAndWait("system\n") && b.runUntilText("*?", { seconds: 5 }));
        b.type("rt\n");
        assert.ok(b.runUntilMotorOff({ seconds: 60 }), "SYSTEM never stopped the motor");
        for (const r of program.regions) assert.deepEqual([...b.memory(r.start, r.bytes.length)], r.bytes);
        // The loader puts a C at the top right where a block's checksum fails.
        assert.notEqual(String.fromCharCode(b.peek(0x3c3e)), "C");
        b.type("/\n");
        assert.ok(b.runUntilText("WRITTEN BY THE ROM", { seconds: 2 }), b.screenText().join("\n"));
    });
}

test("a ramped Level I leader starts 1.4 ms apart and reaches the machine's spacing, its pulses kept", () => {
    const m = new Machine("m1l1").boot();
    assert.ok(m.typeAndWait("10 print 42\n"));
    m.clearCassetteWrites();
    m.type("csave\n");
    assert.ok(m.runUntilMotorOff({ seconds: 60 }));
    const ramped = rampLeader(m.cassetteWrites, m.clockHz);
    const us = (w) => (w.t * 1e6) / m.clockHz;
    const starts = (ws) => ws.filter((w) => w.level === 1).map(us);
    const [before, after] = [starts(m.cassetteWrites), starts(ramped)];
    const cell = before[401] - before[400];
    assert.ok(Math.abs(after[1] - after[0] - 1400) < 20, `first spacing ${after[1] - after[0]}`);
    assert.ok(Math.abs(after[200] - after[199] - (1400 + cell) / 2) < 30);
    for (const k of [401, 600, before.length - 1]) assert.ok(Math.abs(after[k] - after[k - 1] - (before[k] - before[k - 1])) < 1);
    ramped.forEach((w, i) => {
        if (w.level === 2) assert.ok(Math.abs(us(w) - us(ramped[i - 1]) - (us(m.cassetteWrites[i]) - us(m.cassetteWrites[i - 1]))) < 1);
    });
});

test("a tape that is only silence leaves CLOAD waiting with the motor on", () => {
    const m = new Machine("m1l2").boot();
    m.mountSamples(new Float32Array(44100), 44100);
    m.type("cload\n");
    assert.equal(m.runUntilMotorOff({ seconds: 5 }), false);
    assert.ok(m.motorOn);
    assert.ok(m.tapeDone);
});
