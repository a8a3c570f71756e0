#pragma once
// The sprite-sheet fixtures that several scene tests load.

#include <string>

namespace tessera {
namespace testing {

inline const std::string kSheets = std::string(TESSERA_TEST_FIXTURES) + "/sheets/";

inline std::string sheet(const char* name) { return kSheets + name; }

} // namespace testing
} // namespace tessera
