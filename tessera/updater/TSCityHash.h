#pragma once
// CityHash64 as of release 1.0 of the published algorithm (later releases changed the
// function): the single-package updater's user-settings keys depend on these exact values.

#include <cstddef>
#include <cstdint>

namespace tessera {
namespace extension {

uint64_t cityHash64(const char* bytes, size_t length);

} // namespace extension
} // namespace tessera
