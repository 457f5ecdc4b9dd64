// What Bitloom makes of a load module and of BASIC text, read by a third-party reader
// (trs80-base): a load module that reader's own encoder wrote becomes a SYSTEM tape it reads back
// to the same name, blocks and entry, and saved as /CMD again the same records; BASIC text becomes
// a tape it lists as the text.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import {
    CmdLoadBlockChunk,
    CmdLoadModuleHeaderChunk,
    CmdTransferAddressChunk,
    decodeCassette,
    decodeCmdProgram,
    encodeCmdProgram,
} from "trs80-base";

const cli = process.env.BITLOOM_CLI;
const skip = !cli && "BITLOOM_CLI not set";

function inTemp(body) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "bitloom-third-party-"));
    try {
        return body(dir);
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

const block = (address, bytes) => new CmdLoadBlockChunk(1, Uint8Array.from([address & 0xff, address >> 8, ...bytes]));
const loads = [
    [0x5200, Array.from({ length: 256 }, (_, i) => (i * 7) & 0xff)],
    [0x5300, [0x3e, 0x01, 0xc9]],
    [0x7000, Array.from({ length: 100 }, (_, i) => 255 - i)],
];

test("a load module from another encoder opens as its SYSTEM tape and saves back as the same module", { skip }, () => {
    const chunks = [
        new CmdLoadModuleHeaderChunk(5, Uint8Array.from(Buffer.from("GAME"))),
        ...loads.map(([a, b]) => block(a, b)),
        new CmdTransferAddressChunk(2, Uint8Array.from([0x00, 0x52])),
    ];
    inTemp((dir) => {
        const cmd = path.join(dir, "game.cmd");
        fs.writeFileSync(cmd, encodeCmdProgram(chunks));
        const cas = path.join(dir, "game.cas");
        execFileSync(cli, ["save", cmd, cas]);
        const tape = decodeCassette(new Uint8Array(fs.readFileSync(cas)));
        assert.equal(tape.files.length, 1);
        const system = tape.files[0].file;
        assert.equal(system.className, "SystemProgram", system.error);
        assert.equal(system.error, undefined);
        assert.equal(system.filename.trim(), "GAME");
        assert.equal(system.entryPointAddress, 0x5200);
        assert.deepEqual(
            system.chunks.map((c) => [c.loadAddress, [...c.data]]),
            loads,
        );

        const back = path.join(dir, "back.cmd");
        execFileSync(cli, ["save", cmd, back, "--as", "cmd"]);
        const module = decodeCmdProgram(new Uint8Array(fs.readFileSync(back)));
        assert.equal(module.error, undefined);
        assert.equal(module.filename, "GAME");
        assert.equal(module.entryPointAddress, 0x5200);
        assert.deepEqual(
            module.chunks.filter((c) => c.className === "CmdLoadBlockChunk").map((c) => [c.address, [...c.loadData]]),
            loads,
        );
    });
});

test("BASIC text opens as a tape another reader lists as the text", { skip }, () => {
    const lines = [
        "10 REM A PROGRAM",
        '20 PRINT "HELLO";TAB(5);A$',
        "30 FOR I=1 TO 10:NEXT I",
        "40 IF A>B THEN 10 ELSE 20",
        "50 DATA 1,2,\"X:Y\"",
        "60 END ' DONE",
    ];
    inTemp((dir) => {
        const text = path.join(dir, "prog.txt");
        fs.writeFileSync(text, lines.join("\n") + "\n");
        const cas = path.join(dir, "prog.cas");
        execFileSync(cli, ["save", text, cas]);
        const tape = decodeCassette(new Uint8Array(fs.readFileSync(cas)));
        assert.equal(tape.files.length, 1);
        const program = tape.files[0].file;
        assert.equal(program.className, "BasicProgram", program.error);
        assert.equal(program.error, undefined);
        assert.deepEqual(program.asAscii().split(/\r?\n/).filter((l) => l !== ""), lines);
    });
});
