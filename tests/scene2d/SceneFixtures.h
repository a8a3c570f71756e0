#pragma once
// The fixture folders that several scene tests load from.

#include <string>

namespace tessera {
namespace testing {

inline const std::string kSheets = std::string(TESSERA_TEST_FIXTURES) + "/sheets/";

inline std::string sheet(const char* name) { return kSheets + name; }

inline const std::string kMaps = std::string(TESSERA_TEST_FIXTURES) + "/tilemaps/";

} // namespace testing
} // namespace tessera
