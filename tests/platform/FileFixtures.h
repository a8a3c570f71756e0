#pragma once
// The folder of file fixtures that the file-utility and property-list tests read.

#include <string>

namespace tessera {
namespace testing {

inline const std::string kFileFixtures = std::string(TESSERA_TEST_FIXTURES) + "/files/";

} // namespace testing
} // namespace tessera
