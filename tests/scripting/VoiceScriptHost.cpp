#include "VoiceScriptHost.h"

#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "VoiceManager.h"
#include "support/LocalServer.h"
#include "tessera/platform/host/TSHostUrlConnection.h"
#include "tessera/platform/host/TSHostVoice.h"
#include "tessera/voice/TSParlokitMain.h"
#include "tessera/voice/TSSoundObject.h"

namespace tessera {
namespace testing {
namespace {

std::unique_ptr<LocalServer>& voiceHostServer() {
    static std::unique_ptr<LocalServer> server;
    return server;
}

std::string voiceHostFixtures() { return std::string(TESSERA_TEST_FIXTURES) + "/../../voice"; }

// Collects one response; a failure sets the status back to 0, so a body that broke off halfway is
// not taken for a good one.
class VoiceHostBody : public host::UrlConnectionDelegate {
public:
    void didReceiveResponse(long code, const host::UrlHeaderFields&) override { status = code; }
    void didReceiveData(const char* bytes, size_t size) override { body.append(bytes, size); }
    void didFail(const std::string&) override { status = 0; }
    void didFinishLoading() override {}
    long status = 0;
    std::string body;
};

int voiceHost_startServer(lua_State* L) {
    // The constructor blocks until the server names its port or gives up, so the port can be read
    // right after it.
    voiceHostServer().reset(new LocalServer({"/usr/bin/python3", "-u", "-B", voiceHostFixtures() + "/voice_server.py"}));
    const std::string base = "http://127.0.0.1:" + std::to_string(voiceHostServer()->port());
    host::voiceHostSettings().microphone = voiceHostFixtures() + "/fixtures/speech_short.wav";
    // The adapter sets the build's endpoint when it is made: make it first, then point the
    // library at this server.
    VoiceManager::getInstance();
    parlokit::ParlokitMain::getInstance()->setUploadUrl(base + "/wangpan.php", nullptr);
    lua_pushstring(L, base.c_str());
    return 1;
}

int voiceHost_get(lua_State* L) {
    host::UrlRequest request;
    // Without a server the port is 0 and the script gets "". The path is appended as it stands, so
    // it must begin with a slash.
    request.url = "http://127.0.0.1:" + std::to_string(voiceHostServer() ? voiceHostServer()->port() : 0) +
                  luaL_checkstring(L, 1);
    request.timeoutInterval = 5.0;
    VoiceHostBody body;
    host::sendUrlRequest(request, body);
    // The body is read as soon as the call returns, so this relies on the request having finished
    // by then.
    const std::string text = body.status == 200 ? body.body : std::string();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int voiceHost_plays(lua_State* L) {
    int plays = 0;
    // rfind at position 0 tests for a prefix, so only records that begin with "play " count.
    for (const std::string& line : host::VoicePlayer::records()) plays += line.rfind("play ", 0) == 0 ? 1 : 0;
    lua_pushinteger(L, plays);
    return 1;
}

const luaL_Reg kVoiceHostFunctions[] = {
    {"startServer", voiceHost_startServer},
    {"get", voiceHost_get},
    {"plays", voiceHost_plays},
    {nullptr, nullptr},
};

} // namespace

void registerVoiceTestHost(lua_State* L) {
    host::VoicePlayer::clearRecords();
    luaL_register(L, "testvoice", kVoiceHostFunctions);
    // luaL_register leaves the table on the stack; the pop restores the balance.
    lua_pop(L, 1);
}

void stopVoiceTestHost() {
    parlokit::SoundObject::sharedInstance()->resetForTesting();
    voiceHostServer().reset();
    host::voiceHostSettings() = host::VoiceHostSettings();
    // Clearing last also drops anything recorded during the steps above.
    host::VoicePlayer::clearRecords();
}

} // namespace testing
} // namespace tessera
