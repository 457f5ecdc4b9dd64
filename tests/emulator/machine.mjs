// A headless emulated TRS-80 for tests: boot a ROM, type at it, feed it a tape, watch what it
// writes to its cassette port, and read its memory and screen. Emulated time only: nothing
// here waits on the wall clock, so a run is as fast as the host and repeats exactly.
//
//   import { Machine, readWav, writeWav, writesToSamples } from "./emulator/machine.mjs";
//
//   const m = new Machine("m1l2");   // "m1l1" Model I Level I, "m1l2" Model I Level II, "m3" Model III
//   m.boot({ cass: "l" });           // to the first prompt past the start-up questions: READY on
//                                    // Model I, Model III answers "Cass?" with cass ("h" or "l",
//                                    // default "h") and "Memory Size?" with Enter
//   m.mountWav(fs.readFileSync(p));  // or m.mountSamples(Float32Array in -1..1, samplesPerSecond)
//   m.type("cload\n");               // lower case types plain keys; capitals are typed with SHIFT
//   m.typeAndWait("10 print 1\n");   // types and runs until the ROM has taken every key (not for
//                                    // CLOAD or CSAVE, which stop reading keys: type() those)
//   m.runUntilMotorOff({ seconds: 120 });          // true once the motor, turned on since the
//                                                  // last type(), is off again
//   m.runUntilText(/READY/, { seconds: 5 });       // true once the screen shows it
//   m.runUntil(() => m.peek(0x4000) === 0, { seconds: 1 });
//   m.runFor(0.5);                                 // emulated seconds
//   m.peek(addr), m.peekWord(addr), m.memory(addr, length) -> Uint8Array, m.poke(addr, value)
//   m.screenText() -> 16 lines of 64 characters (graphics cells as "#"), m.screenHas(textOrRegExp)
//   m.motorOn, m.seconds (emulated time since boot), m.clockHz, m.tStates
//   m.tapeDone -> whether the mounted tape has been read to its end
//
//   Cassette output: m.cassetteWrites is every write to the cassette port since boot (or since
//   m.clearCassetteWrites()), as { t: T-state count, level: 0 to 3 } with the motor state
//   { t, motor: true | false } between them. writesToSamples(writes, clockHz, samplesPerSecond)
//   renders them as the port's output level (0 -> 0, 1 -> +1, 2 and 3 -> -1, the machine's own
//   resistor ladder) into a Float32Array from the first write to the last; writeWav(samples,
//   samplesPerSecond) makes a 16-bit mono WAV of it; readWav(buffer) gives { samples,
//   samplesPerSecond } back (8/16/24/32-bit PCM and 32-bit float, first channel).
//   rampLeader(writes, clockHz) gives the writes of a Level I tape with its leader's first 400
//   cells played faster, as a deck coming up to speed plays them.
//
// The ROMs come inside the trs80-emulator package.
import {
    BasicLevel,
    CassettePlayer,
    CGChip,
    Config,
    Keyboard,
    ModelType,
    SilentSoundPlayer,
    Trs80,
    Trs80Screen,
} from "trs80-emulator";

const MODELS = {
    m1l1: [ModelType.MODEL1, BasicLevel.LEVEL1, CGChip.ORIGINAL],
    m1l2: [ModelType.MODEL1, BasicLevel.LEVEL2, CGChip.ORIGINAL],
    m3: [ModelType.MODEL3, BasicLevel.LEVEL2, CGChip.LOWER_CASE],
};

const SCREEN_BEGIN = 0x3c00;
// How many instructions run between looks at a stop condition: small against any tape timing
// a test cares about, large enough that the look costs nothing.
const STEPS_PER_CHECK = 2000;

class HeadlessScreen extends Trs80Screen {
    setConfig() {}
    writeChar() {}
}

class Tape extends CassettePlayer {
    constructor() {
        super();
        this.samples = new Float32Array(0);
        this.position = 0;
    }
    readSample() {
        return this.position < this.samples.length ? this.samples[this.position++] : 0;
    }
}

export class Machine {
    constructor(model) {
        const m = MODELS[model];
        if (!m) throw new Error(`unknown model "${model}" (m1l1, m1l2, m3)`);
        this.model = model;
        const config = Config.makeDefault().withModelType(m[0]).withBasicLevel(m[1]).withCGChip(m[2]);
        this.tape = new Tape();
        this.keyboard = new Keyboard();
        this.trs80 = new Trs80(config, new HeadlessScreen(), this.keyboard, this.tape, new SilentSoundPlayer());
        this.cassetteWrites = [];
        this.motorWentOn = false;
        this.captureCassettePort();
        this.trs80.reset();
    }

    // The emulator plays writes to the cassette port only as sound with the motor off and drops
    // them while it runs, which is exactly when the ROM writes a tape; so they are taken here.
    captureCassettePort() {
        const t = this.trs80;
        const writePort = t.writePort.bind(t);
        const model1 = this.model !== "m3";
        t.writePort = (address, value) => {
            const port = address & 0xff;
            if (port >= 0xfc) {
                const wasOn = this.motorOn;
                writePort(address, value);
                const on = this.motorOn;
                if (on !== wasOn) {
                    this.cassetteWrites.push({ t: t.tStateCount, motor: on });
                    if (on) this.motorWentOn = true;
                }
                if (model1 || (value & 0x20) === 0) this.cassetteWrites.push({ t: t.tStateCount, level: value & 3 });
                return;
            }
            const wasOn = this.motorOn;
            writePort(address, value);
            // The Model III switches its motor through port ECh.
            if (this.motorOn !== wasOn) {
                this.cassetteWrites.push({ t: t.tStateCount, motor: this.motorOn });
                if (this.motorOn) this.motorWentOn = true;
            }
        };
    }

    get clockHz() {
        return this.trs80.clockHz;
    }
    get tStates() {
        return this.trs80.tStateCount;
    }
    get seconds() {
        return this.trs80.tStateCount / this.trs80.clockHz;
    }
    get motorOn() {
        return this.trs80.cassetteMotorOn;
    }
    get tapeDone() {
        return this.tape.position >= this.tape.samples.length;
    }

    clearCassetteWrites() {
        this.cassetteWrites = [];
    }

    // Runs until done() holds or the emulated time runs out; says which.
    runUntil(done, { seconds = 10 } = {}) {
        const t = this.trs80;
        const end = t.tStateCount + seconds * t.clockHz;
        while (t.tStateCount < end) {
            if (done()) return true;
            for (let i = 0; i < STEPS_PER_CHECK; i++) t.step();
        }
        return done();
    }

    runFor(seconds) {
        this.runUntil(() => false, { seconds });
    }

    runUntilText(text, options) {
        return this.runUntil(() => this.screenHas(text), options);
    }

    // Waits for the motor to go on (if it is not already) and then off.
    // Waits for the motor to go off after it went on (since the last type() or wait here).
    runUntilMotorOff({ seconds = 120 } = {}) {
        if (this.motorOn) this.motorWentOn = true;
        const done = this.runUntil(() => this.motorWentOn && !this.motorOn, { seconds });
        if (done) this.motorWentOn = false;
        return done;
    }

    type(text) {
        this.motorWentOn = this.motorOn;
        this.keyboard.simulateKeyboardText(text);
    }

    // Types text and runs until the keyboard has taken all of it. A command that stops reading
    // the keyboard (CLOAD, CSAVE) keeps its last key queued: type() it and wait on the motor.
    typeAndWait(text, { seconds = 10 } = {}) {
        this.type(text);
        return this.runUntil(() => this.keyboard.keyQueue.length === 0, { seconds });
    }

    boot({ cass = "h", seconds = 10 } = {}) {
        if (this.model === "m1l1") {
            if (!this.runUntilText(/READY/, { seconds })) throw new Error("Level I never said READY");
        } else {
            if (this.model === "m3") {
                if (!this.runUntilText("Cass?", { seconds })) throw new Error("no Cass? prompt");
                this.type(`${cass}\n`);
            }
            if (!this.runUntilText(/Memory Size|MEMORY SIZE/, { seconds })) throw new Error("no memory size prompt");
            this.type("\n");
            if (!this.runUntilText(/READY/, { seconds })) throw new Error("never said READY");
        }
        this.runUntil(() => this.keyboard.keyQueue.length === 0, { seconds });
        // Let the ROM settle into its input loop before anything is typed.
        this.runFor(0.2);
        return this;
    }

    mountSamples(samples, samplesPerSecond) {
        this.tape.samples = samples instanceof Float32Array ? samples : Float32Array.from(samples);
        this.tape.samplesPerSecond = samplesPerSecond;
        this.tape.position = 0;
    }

    mountWav(buffer) {
        const { samples, samplesPerSecond } = readWav(buffer);
        this.mountSamples(samples, samplesPerSecond);
    }

    peek(address) {
        return this.trs80.readMemory(address & 0xffff);
    }
    peekWord(address) {
        return this.peek(address) | (this.peek(address + 1) << 8);
    }
    poke(address, value) {
        this.trs80.writeMemory(address & 0xffff, value & 0xff);
    }
    memory(address, length) {
        const out = new Uint8Array(length);
        for (let i = 0; i < length; i++) out[i] = this.peek(address + i);
        return out;
    }

    screenText() {
        const lines = [];
        for (let row = 0; row < 16; row++) {
            let line = "";
            for (let col = 0; col < 64; col++) {
                let v = this.peek(SCREEN_BEGIN + row * 64 + col);
                if (v >= 0x80) {
                    line += "#";
                    continue;
                }
                if (v < 0x20) v += 0x40; // no lower-case kit: these show as capitals
                line += String.fromCharCode(v);
            }
            lines.push(line);
        }
        return lines;
    }

    screenHas(text) {
        const screen = this.screenText().join("\n");
        return typeof text === "string" ? screen.includes(text) : text.test(screen);
    }
}

const LEVEL_VALUE = [0, 1, -1, -1];

export function writesToSamples(writes, clockHz, samplesPerSecond) {
    const levels = writes.filter((w) => w.level !== undefined);
    if (levels.length === 0) return new Float32Array(0);
    const t0 = levels[0].t;
    const length = Math.ceil(((levels[levels.length - 1].t - t0) * samplesPerSecond) / clockHz) + 1;
    const out = new Float32Array(length);
    for (let i = 0; i < levels.length; i++) {
        const from = Math.round(((levels[i].t - t0) * samplesPerSecond) / clockHz);
        const to = i + 1 < levels.length ? Math.round(((levels[i + 1].t - t0) * samplesPerSecond) / clockHz) : length;
        out.fill(LEVEL_VALUE[levels[i].level], from, to);
    }
    return out;
}

// A deck coming up to speed: the leader's first cells (each a single clock pulse) played faster,
// from `fromSeconds` apart up to the machine's own spacing over `cells` cells, the pulses
// themselves as the machine wrote them. Times before the first pulse are kept.
export function rampLeader(writes, clockHz, { cells = 400, fromSeconds = 1.4e-3 } = {}) {
    const starts = writes.filter((w) => w.level === 1).map((w) => w.t);
    if (starts.length <= cells) throw new Error("the leader is shorter than the ramp");
    const t0 = starts[0];
    const span = starts[cells] - t0;
    const a = Math.min(1, (fromSeconds * clockHz * cells) / span);
    // The played time of machine time x after the first pulse: its speed rises from 1/a to 1.
    const warp = (x) => (x <= 0 ? x : x < span ? a * x + ((1 - a) * x * x) / (2 * span) : x - ((1 - a) * span) / 2);
    const pulse = 0.5e-3 * clockHz;
    let from = -Infinity;
    return writes.map((w) => {
        if (w.level === 1) from = w.t;
        const start = w.t - from < pulse ? from : w.t;
        return { ...w, t: Math.round(t0 + warp(start - t0) + (w.t - start)) };
    });
}

export function writeWav(samples, samplesPerSecond) {
    const data = Buffer.alloc(samples.length * 2);
    for (let i = 0; i < samples.length; i++) {
        data.writeInt16LE(Math.max(-32767, Math.min(32767, Math.round(samples[i] * 32767))), i * 2);
    }
    const header = Buffer.alloc(44);
    header.write("RIFF", 0, "ascii");
    header.writeUInt32LE(36 + data.length, 4);
    header.write("WAVEfmt ", 8, "ascii");
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(1, 22);
    header.writeUInt32LE(samplesPerSecond, 24);
    header.writeUInt32LE(samplesPerSecond * 2, 28);
    header.writeUInt16LE(2, 32);
    header.writeUInt16LE(16, 34);
    header.write("data", 36, "ascii");
    header.writeUInt32LE(data.length, 40);
    return Buffer.concat([header, data]);
}

export function readWav(buffer) {
    const b = Buffer.isBuffer(buffer) ? buffer : Buffer.from(buffer);
    if (b.length < 12 || b.toString("ascii", 0, 4) !== "RIFF" || b.toString("ascii", 8, 12) !== "WAVE") {
        throw new Error("not a RIFF WAVE file");
    }
    let fmt;
    for (let at = 12; at + 8 <= b.length; ) {
        const id = b.toString("ascii", at, at + 4);
        const size = b.readUInt32LE(at + 4);
        const body = at + 8;
        if (id === "fmt ") {
            let format = b.readUInt16LE(body);
            if (format === 0xfffe && size >= 26) format = b.readUInt16LE(body + 24);
            fmt = { format, channels: b.readUInt16LE(body + 2), rate: b.readUInt32LE(body + 4), bits: b.readUInt16LE(body + 14) };
        } else if (id === "data") {
            if (!fmt) throw new Error("WAV data before its format");
            const bytes = fmt.bits / 8;
            const frame = bytes * fmt.channels;
            const end = Math.min(b.length, body + size);
            const n = Math.floor((end - body) / frame);
            const out = new Float32Array(n);
            for (let i = 0; i < n; i++) {
                const p = body + i * frame;
                let v;
                if (fmt.format === 3 && fmt.bits === 32) v = b.readFloatLE(p);
                else if (fmt.format !== 1) throw new Error(`WAV format ${fmt.format} not read`);
                else if (fmt.bits === 8) v = (b[p] - 128) / 128;
                else if (fmt.bits === 16) v = b.readInt16LE(p) / 32768;
                else if (fmt.bits === 24) v = b.readIntLE(p, 3) / 8388608;
                else if (fmt.bits === 32) v = b.readInt32LE(p) / 2147483648;
                else throw new Error(`${fmt.bits}-bit WAV not read`);
                out[i] = v;
            }
            return { samples: out, samplesPerSecond: fmt.rate };
        }
        at = body + size + (size & 1);
    }
    throw new Error("WAV has no data");
}
