#pragma once
// What the player says when a run ends: the total of the script errors the Lua host
// caught, and the exit status that total gives.

#include <cstdint>
#include <cstdio>

namespace player {

// Script errors the Lua host caught during the run; 0 when no Lua engine was installed.
// Repeats not yet written are written first, so the log's counts come before the total.
// 64 bits: a game failing every frame for years does not wrap it to 0.
std::int64_t flushScriptErrors();

// Writes the run's error total to `out` when there was an error, and returns the exit
// status: 3 then, when `status` was 0; else `status`.
int reportScriptErrors(std::FILE* out, int status);

} // namespace player
