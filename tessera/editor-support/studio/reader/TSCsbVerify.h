#pragma once
#include <cstddef>
#include <cstdint>

namespace studio {

// Checks a whole csb buffer before anything reads it: every offset, vtable, string and vector
// in bounds, nesting and table count limited. Each node's options table is checked as the
// table of its own type, which the generic schema check cannot do. Layouts also arrive by
// hot update, so nothing reads a buffer that fails here.
bool verifyCsbBuffer(const uint8_t* bytes, size_t size);

} // namespace studio
