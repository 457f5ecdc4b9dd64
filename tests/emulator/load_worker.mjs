// Runs loads for the load test on a thread of its own: a load is pure emulation, so the
// threads share out the cores.
import { parentPort } from "node:worker_threads";
import { runLoad } from "./loads.mjs";

parentPort.on("message", ({ id, job }) => {
    try {
        runLoad(job);
        parentPort.postMessage({ id, ok: true });
    } catch (e) {
        parentPort.postMessage({ id, ok: false, message: e.message });
    }
});
