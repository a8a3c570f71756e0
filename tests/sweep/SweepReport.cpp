/*
 * Turns the output and wait status of a dead child into a short failure name and a one-line stack.
 * failureKind searches the log for known markers, falls back on the wait status, and reports where
 * the marker lies; that offset suits stackTop as its starting point. stackTop reads the first
 * stack from there, resolves raw module offsets through one long-lived llvm-symbolizer process,
 * shortens each frame and drops the noise. The symbolizer's pipes and cache are shared by all
 * calls without a lock, so calls must not overlap.
 */
#include "SweepReport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace sweep {
namespace {

std::string firstMatch(const std::string& text, const std::regex& pattern, int group = 1) {
    std::smatch m;
    if (std::regex_search(text, m, pattern)) return m[group].str();
    return std::string();
}

// Children print their stacks unsymbolized (a symbolizer started by every dying child would
// cost more than the child); the parent keeps one symbolizer for all of them.
class Symbolizer {
public:
    // Closing the pipe to the child comes first: end of input is what makes the symbolizer exit,
    // and waitpid would block without it.
    ~Symbolizer() {
        if (_in != nullptr) std::fclose(_in);
        if (_out != nullptr) std::fclose(_out);
        if (_pid > 0) waitpid(_pid, nullptr, 0);
    }

    // "function file:line" of an offset in a module, or empty.
    std::string frame(const std::string& module, const std::string& offset) {
        const std::string key = module + " " + offset;
        auto known = _cache.find(key);
        if (known != _cache.end()) return known->second;
        std::string result;
        if (start()) {
            // One request line brings back three lines: function, place and a blank. All three
            // must be read, or the next request would get the rest of this answer. Without the
            // flush the request could stay in the buffer while both sides wait.
            std::fprintf(_in, "\"%s\" %s\n", module.c_str(), offset.c_str());
            std::fflush(_in);
            char function[4096], place[4096], blank[16];
            if (std::fgets(function, sizeof function, _out) && std::fgets(place, sizeof place, _out) &&
                std::fgets(blank, sizeof blank, _out)) {
                std::string f = trimmed(function), p = trimmed(place);
                // An unknown function leaves the result empty, so the caller falls back on module
                // and offset; an unknown place only drops the place.
                if (f != "??") result = f + (p.rfind("??", 0) == 0 ? "" : " " + p);
            } else {
                _failed = true;
            }
        }
        // Empty results are cached too, so an address that cannot be resolved is asked about once.
        _cache[key] = result;
        return result;
    }

private:
    static std::string trimmed(const char* text) {
        std::string s = text;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }

    bool start() {
        if (_pid > 0 || _failed) return !_failed;
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return !(_failed = true);
        _pid = fork();
        if (_pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            // If the child kept its own copy of this write end, it would never see end of input.
            close(toChild[1]);
            close(fromChild[0]);
            execlp("llvm-symbolizer", "llvm-symbolizer", "--no-inlines", "--demangle", static_cast<char*>(nullptr));
            // _exit skips the exit handlers and stdio buffers copied from the parent.
            _exit(127);
        }
        close(toChild[0]);
        // With the parent's copy closed, a dead symbolizer gives end of file in frame() instead of
        // a read that never returns.
        close(fromChild[1]);
        _in = fdopen(toChild[1], "w");
        _out = fdopen(fromChild[0], "r");
        _failed = _pid < 0 || _in == nullptr || _out == nullptr;
        return !_failed;
    }

    // Zero before the first start, positive once forked, negative when the fork failed; _failed is
    // then set and no further start is tried.
    pid_t _pid = 0;
    std::FILE* _in = nullptr;
    std::FILE* _out = nullptr;
    bool _failed = false;
    std::map<std::string, std::string> _cache;
};

Symbolizer g_symbolizer;

// "tessera::Repeat::update(float) /work/.../tessera/actions/TSActionInterval.cpp:120:5" ->
// "tessera::Repeat::update tessera/actions/TSActionInterval.cpp:120".
std::string shortFrame(std::string frame) {
    static const std::string root = TESSERA_SOURCE_DIR "/";
    // Erased before the parenthesis pass below, which would turn "a::(anonymous namespace)::f"
    // into "a::::f".
    static const std::string anonymous = "(anonymous namespace)::";
    size_t at;
    while ((at = frame.find(root)) != std::string::npos) frame.erase(at, root.size());
    while ((at = frame.find(anonymous)) != std::string::npos) frame.erase(at, anonymous.size());
    static const std::regex up(R"([^ /]+/\.\./)");
    frame = std::regex_replace(frame, up, "");
    // Drop argument lists and template arguments: the file and line say enough.
    std::string out;
    // Nesting is counted across both bracket kinds: "Map<int, Pair<a, b>>::find(int) x.cpp:3"
    // becomes "Map::find x.cpp:3". This also removes the spaces inside arguments, so stackTop can
    // cut the name at the first space.
    int depth = 0;
    for (char c : frame) {
        if (c == '(' || c == '<') {
            ++depth;
            continue;
        }
        // A closing bracket at depth zero is kept, as in "operator->".
        if ((c == ')' || c == '>') && depth > 0) {
            --depth;
            continue;
        }
        if (depth == 0) out += c;
    }
    static const std::regex column(R"((:\d+):\d+$)");
    return std::regex_replace(out, column, "$1");
}

} // namespace

std::string stackTop(const std::string& log, size_t from) {
    static const std::regex unsymbolized(R"(^\s*#\d+ 0x[0-9a-f]+\s+\((.+)\+(0x[0-9a-f]+)\).*$)");
    static const std::regex symbolized(R"(^\s*#\d+ 0x[0-9a-f]+ in (.+)$)");
    std::istringstream in(log.substr(from));
    std::string line;
    std::vector<std::string> frames;
    bool inStack = false;
    while (std::getline(in, line)) {
        std::smatch m;
        std::string f;
        if (std::regex_match(line, m, unsymbolized)) {
            f = g_symbolizer.frame(m[1].str(), m[2].str());
            // The module is cut to its file name, as in "libc.so.6+0x42", the form the "libc.so"
            // noise prefix matches.
            if (f.empty()) f = m[1].str().substr(m[1].str().rfind('/') + 1) + "+" + m[2].str();
        } else if (std::regex_match(line, m, symbolized)) {
            f = m[1].str();
        } else {
            // Lines before the first frame are skipped; the first other line after it ends the
            // stack, so a later stack in the log is not mixed in.
            if (inStack) break;
            continue;
        }
        inStack = true;
        // The sweep's own frames below the call.
        if (f.find("lua_pcall") != std::string::npos) break;
        // The sanitizer's, the C library's and the sweep's own frames, by the function's name.
        static const char* const kNoisePrefixes[] = {"__sanitizer", "__asan", "__ubsan", "__interceptor",
                                                     "___interceptor", "printStack", "onHangSignal",
                                                     "onFatalSignal", "onChildExit", "__assert", "__GI_",
                                                     "__libc_", "__pthread_kill", "pthread_kill",
                                                     "__run_exit_handlers", "libc.so", "ubsan_", "asan_",
                                                     "::printStack", "::onChildExit"};
        // Compared whole, since "exit" as a prefix would also hide a function such as "exitScene".
        static const char* const kNoiseNames[] = {"raise", "abort", "exit", "gsignal"};
        const std::string shortened = shortFrame(f);
        const std::string name = shortened.substr(0, shortened.find(' '));
        bool noise = false;
        for (const char* n : kNoisePrefixes) noise = noise || name.rfind(n, 0) == 0;
        for (const char* n : kNoiseNames) noise = noise || name == n;
        if (!noise) frames.push_back(shortened);
        // Counted after the noise is dropped, so skipped frames do not use up the six.
        if (frames.size() == 6) break;
    }
    std::string joined;
    for (const std::string& f : frames) joined += (joined.empty() ? "" : " < ") + f;
    return joined;
}

// Log markers are tried before the status, because a child that printed a report also ends with a
// signal or exit code, which says less. *reportAt stays 0 when only the status decides.
std::string failureKind(int status, const std::string& log, size_t* reportAt) {
    *reportAt = 0;
    size_t at;
    if ((at = log.find("ERROR: AddressSanitizer: ")) != std::string::npos) {
        *reportAt = at;
        std::string what = firstMatch(log.substr(at), std::regex(R"(ERROR: AddressSanitizer: ([a-zA-Z-]+( on)?))"));
        if (what == "SEGV on" || what.rfind("SEGV", 0) == 0) {
            const std::string access = firstMatch(log.substr(at), std::regex(R"(caused by a (READ|WRITE) memory)"));
            const bool zeroPage = log.find("address points to the zero page", at) != std::string::npos;
            return std::string("SEGV") + (zeroPage ? " (null pointer" : " (wild pointer") +
                   (access.empty() ? "" : ", " + access) + ")";
        }
        // "heap-use-after-free on" loses its last three characters here; "attempting double-free
        // on" matched just "attempting", so the next search takes "double-free".
        if (what.size() > 3 && what.compare(what.size() - 3, 3, " on") == 0) what.resize(what.size() - 3);
        if (what == "attempting") {
            what = firstMatch(log.substr(at), std::regex(R"(ERROR: AddressSanitizer: attempting ([a-z-]+))"));
        }
        return "AddressSanitizer: " + what;
    }
    if ((at = log.find("runtime error: ")) != std::string::npos) {
        *reportAt = at;
        // 15 is the length of the marker. Without a newline the count is huge and substr stops at
        // the end of the log.
        std::string message = log.substr(at + 15, log.find('\n', at) - at - 15);
        // Numbers and addresses vary between runs: keep the words.
        message = std::regex_replace(message, std::regex(R"(0x[0-9a-f]+)"), "ADDR");
        return "UndefinedBehaviorSanitizer: " + message;
    }
    if ((at = log.find("sweep: no progress")) != std::string::npos) {
        *reportAt = at;
        return "hang";
    }
    if ((at = log.find("sweep: the sweep script failed")) != std::string::npos) {
        *reportAt = at;
        // 31 covers the 30 characters of the marker and the one after it.
        return "sweep script error: " + log.substr(at + 31, log.find('\n', at) - at - 31);
    }
    if ((at = log.find("sweep: fatal signal")) != std::string::npos) {
        *reportAt = at;
        // What aborted names itself on the line before (an assertion, the allocator's check).
        std::string before = log.substr(0, at);
        while (!before.empty() && before.back() == '\n') before.pop_back();
        std::string last = before.substr(before.rfind('\n') == std::string::npos ? 0 : before.rfind('\n') + 1);
        if (last.size() > 160) last.resize(160);
        // A child that exited instead of dying by a signal counts as aborted, so its preceding
        // line is still reported.
        const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGABRT;
        if (signal != SIGABRT) return strsignal(signal);
        return "abort" + (last.empty() ? std::string() : ": " + last);
    }
    if (WIFSIGNALED(status)) return std::string("signal: ") + strsignal(WTERMSIG(status));
    if (WIFEXITED(status)) return "the process exited with status " + std::to_string(WEXITSTATUS(status));
    return "unknown";
}


} // namespace sweep
