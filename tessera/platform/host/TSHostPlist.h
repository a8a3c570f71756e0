#pragma once
#include <cstddef>
#include <string>

#include "tessera/core/TSValue.h"

// The host's property-list serialisation: XML and binary ("bplist00") lists read
// into Values, XML lists written from them.
//
// Reading: string -> STRING, true/false -> BOOLEAN, real -> DOUBLE, integer ->
// INTEGER (its low 32 bits), dict -> MAP, array -> VECTOR; data, dates and uids
// are skipped together with their key.
// Writing: STRING, BOOLEAN, INTEGER, FLOAT and DOUBLE (as real), VECTOR and MAP;
// NONE, BYTE and INT_KEY_MAP are left out together with their key.
namespace tessera {
namespace host {

// Parses a whole property list. On failure returns false, leaves `out` NONE and,
// when `error` is given, says why.
bool readPropertyList(const void* bytes, size_t size, Value& out, std::string* error = nullptr);

// XML text of the list rooted at `root` (a MAP or a VECTOR); dictionary keys are
// written in sorted order.
std::string writePropertyListXML(const Value& root);

} // namespace host
} // namespace tessera
