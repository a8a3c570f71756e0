#pragma once
// The script tests' access to the voice stand-ins and a local voice server:
//   testvoice.startServer()   starts tests/voice/voice_server.py, points the voice library's
//                             upload at it and the microphone at a short speech fixture;
//                             returns the server's base URL
//   testvoice.get(path)       the body of a GET of the server's path ("" on failure)
//   testvoice.plays()         how many messages the audio player has started

struct lua_State;

namespace tessera {
namespace testing {

void registerVoiceTestHost(lua_State* L);
// Stops the server and forgets the voice stand-ins' state.
void stopVoiceTestHost();

} // namespace testing
} // namespace tessera
