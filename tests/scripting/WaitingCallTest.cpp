// Calls that make the script's thread wait (socket.sleep, ts.Console:wait) take their time from
// the script's number: NaN and negative times return at once, whatever a 32-bit read would
// have made of them. Each call runs in a child process (a copy of the test's Lua state) that
// the test kills when it is still waiting at its deadline, so that a call that never returns
// fails the test instead of hanging it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "LuaTestHost.h"
#include "support/LogCapture.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaSocketPreload.h"

namespace tessera {
namespace testing {
namespace {

enum class Ending { Returned, ReturnedWithLogLine, Raised, StillWaiting };

const char* name(Ending ending) {
    switch (ending) {
    case Ending::Returned: return "returned";
    case Ending::ReturnedWithLogLine: return "returned with a log line";
    case Ending::Raised: return "raised";
    case Ending::StillWaiting: return "still waiting";
    }
    return "?";
}

void PrintTo(Ending ending, std::ostream* out) { *out << name(ending); }

struct Outcome {
    Ending ending = Ending::StillWaiting;
    double seconds = 0;
};

class WaitingCallTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        register_script_modules(L);
    }

    // Runs `code` in a child and waits for it at most `deadline` seconds.
    Outcome runInChild(const std::string& code, double deadline) {
        std::fflush(nullptr);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            LogCapture log;
            const int failed = luaL_dostring(L, code.c_str());
            _exit(failed != 0 ? 1 : (log.all().empty() ? 0 : 2));
        }
        Outcome outcome;
        if (pid < 0) {
            ADD_FAILURE() << "fork failed";
            return outcome;
        }
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (done == pid) break;
            if (outcome.seconds > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return outcome;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!WIFEXITED(status)) {
            ADD_FAILURE() << code << ": the child ended with wait status " << status;
            return outcome;
        }
        const int exitCode = WEXITSTATUS(status);
        outcome.ending = exitCode == 0   ? Ending::Returned
                         : exitCode == 2 ? Ending::ReturnedWithLogLine
                                         : Ending::Raised;
        return outcome;
    }
};

// A call that must come back at once gets this long: a machine under load forks slowly.
constexpr double kAtOnce = 3.0;

TEST_F(WaitingCallTest, SocketSleepReturnsAtOnceForNaNAndNegativeTimes) {
    for (const char* time : {"0/0", "-0/0", "-1", "-0.5", "-2^31-1", "-1/0", "0"}) {
        const Outcome outcome = runInChild(std::string("require('socket').sleep(") + time + ")", kAtOnce);
        EXPECT_EQ(outcome.ending, Ending::Returned) << "socket.sleep(" << time << "): " << name(outcome.ending);
    }
}

// Whatever earlier calls left behind, LuaSocket's own sleep is never reached with a time it
// would hand the system unchecked: a stand-in put in its place records each call.
TEST_F(WaitingCallTest, SocketSleepNeverPassesNaNOrNegativeTimesToLuaSocket) {
    run("socket = require('socket') calls = {} "
        "replaced = debug.setupvalue(socket.sleep, 1, function(t) calls[#calls + 1] = tostring(t) end)");
    ASSERT_EQ(globalString("replaced"), "") << "socket.sleep is LuaSocket's own function, unwrapped";
    for (const char* time : {"0/0", "-0/0", "-1", "-0.5", "-2^31-1", "-1/0", "0", "-0"}) {
        run(std::string("socket.sleep(") + time + ") reached = tostring(#calls)");
        EXPECT_EQ(globalString("reached"), "0") << "socket.sleep(" << time << ") reached LuaSocket";
    }
    // A positive time still goes through, the number unchanged.
    run("socket.sleep(0.25) reached = table.concat(calls, ',')");
    EXPECT_EQ(globalString("reached"), "0.25");
}

TEST_F(WaitingCallTest, SocketSleepStillSleepsForPositiveTimes) {
    const Outcome short_ = runInChild("socket.sleep(0.2)", kAtOnce);
    EXPECT_EQ(short_.ending, Ending::Returned) << name(short_.ending);
    EXPECT_GE(short_.seconds, 0.2);
    // A long time blocks by design.
    for (const char* time : {"1e308", "2^31"}) {
        const Outcome outcome = runInChild(std::string("socket.sleep(") + time + ")", 1.0);
        EXPECT_EQ(outcome.ending, Ending::StillWaiting) << "socket.sleep(" << time << "): " << name(outcome.ending);
    }
}

TEST_F(WaitingCallTest, SocketSleepRaisesForWhatIsNotATime) {
    for (const char* argument : {"", "nil", "'soon'", "{}"}) {
        const std::string call = std::string("socket.sleep(") + argument + ")";
        run("local ok ok, message = pcall(function() " + call + " end) returned = tostring(ok)");
        EXPECT_EQ(globalString("returned"), "false") << call;
        EXPECT_NE(globalString("message").find("bad argument #1 to 'sleep' (number expected"), std::string::npos)
            << call << ": " << globalString("message");
    }
}

TEST_F(WaitingCallTest, ConsoleWaitJudgesTheScriptsNumberBeforeAny32BitWrap) {
    run("console = ts.Console:new()");
    const struct {
        const char* seconds;
        Ending ending;
    } cases[] = {
        {"-2^31-1", Ending::Returned},              // wrapped, it was 2^31 - 1 seconds
        {"-2^32-2^31-1", Ending::Returned},         // the same
        {"-1", Ending::Returned},
        {"-1/0", Ending::Returned},
        {"0/0", Ending::Returned},
        {"0", Ending::Returned},
        {"0.9", Ending::Returned},                  // no whole second
        {"2^31", Ending::ReturnedWithLogLine},      // past the longest wait
        {"2^32+2^31-1", Ending::ReturnedWithLogLine},  // wrapped, it was 2^31 - 1 seconds too
        {"1/0", Ending::ReturnedWithLogLine},
        {"1e308", Ending::ReturnedWithLogLine},
        {"'soon'", Ending::Returned},               // not a number: nothing
    };
    for (const auto& c : cases) {
        const Outcome outcome = runInChild(std::string("console:wait(") + c.seconds + ")", kAtOnce);
        EXPECT_EQ(outcome.ending, c.ending) << "wait(" << c.seconds << "): " << name(outcome.ending);
    }
}

TEST_F(WaitingCallTest, ConsoleWaitStillWaitsWholeSeconds) {
    run("console = ts.Console:new()");
    const Outcome second = runInChild("console:wait(1.5)", kAtOnce + 1);
    EXPECT_EQ(second.ending, Ending::Returned) << name(second.ending);
    EXPECT_GE(second.seconds, 1.0);
    const Outcome longest = runInChild("console:wait(2^31-1)", 1.5);
    EXPECT_EQ(longest.ending, Ending::StillWaiting) << name(longest.ending);
}

} // namespace
} // namespace testing
} // namespace tessera
