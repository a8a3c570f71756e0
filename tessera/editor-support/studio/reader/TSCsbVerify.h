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

// The class whose table a node of `className` holds: its custom class when that is one of the
// engine's (old names such as "Panel" count), as the loader then builds it with that class's
// reader; nested layouts and audio nodes keep their own. A game's own custom class reads what
// the editor wrote, the table of `className`.
std::string engineReaderClass(const std::string& className, const std::string& customClassName);

} // namespace studio
