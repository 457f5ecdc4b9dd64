#pragma once
// How many cores this process may run on: those its affinity allows where
// the system says (a process pinned to a few cores, or a container, gets
// fewer than the machine has), else the machine's. Looked up once: asking
// costs a system call.

namespace bitloom {

unsigned UsableCores();

}  // namespace bitloom
