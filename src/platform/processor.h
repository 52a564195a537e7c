// What the processor offers beyond the instructions that every x86-64 processor has, so that a
// loop can pick a wider kernel. Each answer is found once, on first use.
#pragma once

namespace veltrip::platform {

bool HasSsse3();
// The processor has the instructions, and the system keeps the wide registers.
bool HasAvx2();

}  // namespace veltrip::platform
