#pragma once
// The script tests' access to the application shell's stand-ins: the shell's class
// methods and "UtilityExtension" are registered as the launch registers them, and a
// "testshell" table offers
//   testshell.settings(json)          host settings from JSON text over the defaults (true when read)
//   testshell.records(service)        the recorded requests: {{call=..., args={...}}, ...}
//   testshell.clearRecords()
//   testshell.openURL(url)            the operating system's URL hand-over to AppController
//   testshell.requestURL(kind, title, description, extInfo, thumbLength)
//                                     the URL of a messaging-app request ("get", "show", "launch")
//   testshell.pressPresentedButton()  taps the right bar button of the page presented now
//   testshell.writablePath()          the writable directory
//   testshell.salt()                  the build's digest salt

struct lua_State;

namespace tessera {
namespace testing {

void registerShellTestHost(lua_State* L);
// Forgets the shell's state and stand-ins; before the Lua state is gone.
void stopShellTestHost();

} // namespace testing
} // namespace tessera
