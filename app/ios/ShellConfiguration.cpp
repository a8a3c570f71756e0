/*
 * Reads the shell's JSON settings once, on the first request, into a heap object shared by later
 * callers. getInstance creates it and runs load, which walks down the document and returns at the
 * first check that fails, so the member default, landscape, holds unless a real boolean is found.
 */
#include "ShellConfiguration.h"

#include <rapidjson/document.h>

#include <string>

#include "tessera/core/TSLog.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

namespace {
ShellConfiguration* s_shellConfiguration = nullptr;
}

ShellConfiguration* ShellConfiguration::getInstance() {
    if (s_shellConfiguration == nullptr) {
        s_shellConfiguration = new ShellConfiguration();
        s_shellConfiguration->load();
    }
    return s_shellConfiguration;
}

void ShellConfiguration::destroyInstance() {
    delete s_shellConfiguration;
    // Cleared so that getInstance sees null and builds a new object. Pointers it handed out
    // earlier are dangling from here on.
    s_shellConfiguration = nullptr;
}

void ShellConfiguration::load() {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename("config.json");
    const std::string text = files->getStringFromFile(path);
    if (text.empty()) return;

    rapidjson::Document document;
    // Iterative parsing: a file that arrived by hot update cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError()) {
        log("read json file %s failed because of %d", path.c_str(), int(document.GetParseError()));
        return;
    }
    // FindMember is only valid on an object: a file holding just [1] parses without error and has
    // to stop here.
    if (!document.IsObject()) return;
    const auto init = document.FindMember("init_cfg");
    if (init == document.MemberEnd() || !init->value.IsObject()) return;
    const auto landscape = init->value.FindMember("isLandscape");
    // Only a real boolean counts: the string "false" keeps landscape.
    if (landscape != init->value.MemberEnd() && landscape->value.IsBool()) {
        _isLandscape = landscape->value.GetBool();
    }
}

} // namespace tessera
