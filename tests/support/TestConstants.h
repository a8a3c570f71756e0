#pragma once
// Constants the tests share.

namespace tessera {
namespace testing {

inline constexpr float kPi = 3.14159265358979f;

} // namespace testing
} // namespace tessera
