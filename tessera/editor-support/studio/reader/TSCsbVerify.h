#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace studio {

// Checks a whole csb buffer before anything reads it: every offset, vtable, string and vector
// in bounds, nesting and table count limited. Each node's options table is checked as the
// table of its own type, which the generic schema check cannot do. Layouts also arrive by
// hot update, so nothing reads a buffer that fails here.
bool verifyCsbBuffer(const uint8_t* bytes, size_t size);

// Whether one of the engine's readers builds `className` (old names such as "Panel" count):
// a node whose custom class is such a name is built by that reader, from that reader's table.
bool isEngineNodeClass(const std::string& className);

} // namespace studio
