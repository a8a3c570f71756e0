#pragma once
// Shared by the 3D tests: the fixture folder and the expectation files that
// tools/make_model_fixtures.py writes beside each model.

#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>

#include "support/TempDir.h"

namespace tessera {
namespace testing {

inline std::string modelFixture(const std::string& name) { return std::string(TESSERA_TEST_FIXTURES) + "/" + name; }

// The "<model>.expect.json" of a fixture, parsed; an object, or null on failure.
inline rapidjson::Document modelExpectation(const std::string& model) {
    rapidjson::Document doc;
    doc.Parse(readAll(modelFixture(model + ".expect.json")).c_str());
    return doc;
}

} // namespace testing
} // namespace tessera
