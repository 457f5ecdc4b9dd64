// The driver against the ROMs themselves: what one machine writes with CSAVE, rendered from its
// cassette port, loads back into another with CLOAD and lists the same.
import assert from "node:assert/strict";
import { test } from "node:test";
import { Machine, readWav, writesToSamples, writeWav } from "./machine.mjs";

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

test("a tape that is only silence leaves CLOAD waiting with the motor on", () => {
    const m = new Machine("m1l2").boot();
    m.mountSamples(new Float32Array(44100), 44100);
    m.type("cload\n");
    assert.equal(m.runUntilMotorOff({ seconds: 5 }), false);
    assert.ok(m.motorOn);
    assert.ok(m.tapeDone);
});
