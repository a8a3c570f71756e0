/*
 * Resolves four process-wide directories, looks up files under a bundle path and replaces files by
 * way of a temporary one. The getters and setters share one table of paths behind one mutex: a
 * setter stores a path or clears it, and a getter fills an empty entry with its default, then
 * makes the directory if it is a writable one. Defaults come from environment variables, the
 * password database, the executable's location and the current directory. The file writer does not
 * use that table and works on the path it is given.
 */
#include "tessera/platform/host/TSHostPaths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tessera/core/TSLog.h"

namespace tessera {
namespace host {

namespace {

enum class Dir { Bundle, Documents, Caches, Temporary, Count };

struct DirState {
    std::string path;       // empty until set or first computed
    bool created = false;   // the writable ones are made on first use
};

// Guards s_dirs. It is not recursive, and get() holds it while computing a default, so the helpers
// below must not call the public getters or setters.
std::mutex s_mutex;
DirState s_dirs[static_cast<int>(Dir::Count)];

std::string stripTrailingSlashes(std::string path)
{
    // The size test keeps the root: "/a//" becomes "/a", but "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string currentDirectory()
{
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof(buf)))
        return buf;
    return "/";
}

std::string makeAbsolute(const std::string& dir)
{
    if (!dir.empty() && dir[0] == '/')
        return stripTrailingSlashes(dir);
    return stripTrailingSlashes(currentDirectory() + "/" + dir);
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentOf(const std::string& path)
{
    // "/a/b" gives "/a" and "/a" gives "/". The root is its own parent, which is what ends the
    // recursion in makeDirectories.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string findBundleUpFrom(std::string dir)
{
    // From "/opt/app" this tries /opt/app/samples/bundle, /opt/samples/bundle and /samples/bundle,
    // then stops at the root. At most 16 levels are tried.
    for (int depth = 0; depth < 16; ++depth) {
        std::string candidate = (dir == "/" ? "" : dir) + "/samples/bundle";
        if (isDirectory(candidate))
            return candidate;
        if (dir == "/")
            break;
        dir = parentOf(dir);
    }
    return "";
}

std::string executableDirectory()
{
    char buf[PATH_MAX];
    // readlink does not terminate the string, so one byte is kept free for the zero added below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return "";
    buf[n] = '\0';
    return parentOf(buf);
}

std::string homeDirectory()
{
    const char* home = getenv("HOME");
    if (home && home[0] == '/')
        return stripTrailingSlashes(home);
    struct passwd* pw = getpwuid(getuid());
    if (pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return stripTrailingSlashes(pw->pw_dir);
    return "/tmp";
}

std::string xdgDirectory(const char* variable, const char* fallbackUnderHome)
{
    const char* value = getenv(variable);
    // The XDG rules ignore relative values.
    if (value && value[0] == '/')
        return stripTrailingSlashes(value);
    return homeDirectory() + fallbackUnderHome;
}

// mkdir -p; new directories are private to us.
bool makeDirectories(const std::string& path)
{
    // The recursion climbs to the nearest directory that exists, then creates the missing ones on
    // the way back down, parents first.
    if (path.empty() || isDirectory(path))
        return true;
    std::string parent = parentOf(path);
    if (parent != path && !makeDirectories(parent))
        return false;
    // EEXIST is accepted because another process may have made the directory since the check
    // above.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        tessera::log("host: cannot create directory %s: %s", path.c_str(), strerror(errno));
        return false;
    }
    return true;
}

// A fixed name in a shared /tmp could be planted by another user: accept it only
// when it is our own private directory, else make a fresh one.
std::string defaultTemporaryDirectory()
{
    const char* tmp = getenv("TMPDIR");
    std::string base = (tmp && tmp[0] == '/') ? stripTrailingSlashes(tmp) : std::string("/tmp");
    std::string fixed = base + "/tessera-" + std::to_string(getuid());
    if (mkdir(fixed.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st;
        // lstat, unlike stat, does not follow a symbolic link, so a link under this name fails the
        // directory test. The mask 077 refuses a directory that grants anything to group or
        // others.
        if (lstat(fixed.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
            (st.st_mode & 077) == 0)
            return fixed;
    }
    std::string pattern = base + "/tessera-XXXXXX";
    std::string buf = pattern;
    // mkdtemp writes the chosen name over the X's in buf and creates the directory with mode 0700.
    if (mkdtemp(&buf[0]))
        return buf;
    tessera::log("host: cannot create a temporary directory under %s: %s", base.c_str(), strerror(errno));
    return base;
}

std::string computeDefault(Dir which)
{
    switch (which) {
    case Dir::Bundle: {
        std::string found = findBundleUpFrom(executableDirectory());
        if (found.empty())
            found = findBundleUpFrom(currentDirectory());
        return found.empty() ? currentDirectory() : found;
    }
    case Dir::Documents:
        return xdgDirectory("XDG_DATA_HOME", "/.local/share") + "/tessera/Documents";
    case Dir::Caches:
        return xdgDirectory("XDG_CACHE_HOME", "/.cache") + "/tessera/Caches";
    case Dir::Temporary:
        return defaultTemporaryDirectory();
    case Dir::Count:
        break;
    }
    return currentDirectory();
}

std::string get(Dir which)
{
    // Held through the computation and the creation, so two threads asking at once get the same
    // path.
    std::lock_guard<std::mutex> lock(s_mutex);
    DirState& state = s_dirs[static_cast<int>(which)];
    if (state.path.empty())
        state.path = computeDefault(which);
    // A failed creation leaves the flag false, so the next call tries again; the path is returned
    // either way.
    if (which != Dir::Bundle && !state.created)
        state.created = makeDirectories(state.path);
    return state.path;
}

void set(Dir which, const std::string& dir)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    DirState& state = s_dirs[static_cast<int>(which)];
    // An empty path is the mark for "not computed", so storing one makes the next get() work out
    // the default again. makeAbsolute never returns an empty string.
    state.path = dir.empty() ? std::string() : makeAbsolute(dir);
    state.created = false;
}

} // namespace

std::string getBundleDirectory() { return get(Dir::Bundle); }
std::string getDocumentsDirectory() { return get(Dir::Documents); }
std::string getCachesDirectory() { return get(Dir::Caches); }
std::string getTemporaryDirectory() { return get(Dir::Temporary); }

void setBundleDirectory(const std::string& dir) { set(Dir::Bundle, dir); }
void setDocumentsDirectory(const std::string& dir) { set(Dir::Documents, dir); }
void setCachesDirectory(const std::string& dir) { set(Dir::Caches, dir); }
void setTemporaryDirectory(const std::string& dir) { set(Dir::Temporary, dir); }

bool fileExistsAtPath(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links, so a link whose target is gone counts as absent.
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string bundlePathForResource(const std::string& bundle, const std::string& name,
                                  const std::string& directory)
{
    if (name.empty())
        return "";
    std::string path = bundle;
    path += '/';
    path += directory;
    // Adds the separator only when it is missing: "/b", "img" and "a.png" give "/b/img/a.png", as
    // does "img/". An empty directory gives "/b/a.png".
    if (!directory.empty() && directory.back() != '/')
        path += '/';
    path += name;
    return fileExistsAtPath(path) ? path : std::string();
}

namespace {

bool writeAll(int fd, const void* bytes, size_t size)
{
    const char* p = static_cast<const char*>(bytes);
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. EINTR
    // means nothing was written, and the same bytes are tried again.
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Read without changing it: umask(2) would race with other threads.
mode_t currentUmask()
{
    mode_t mask = 022;
    if (FILE* f = fopen("/proc/self/status", "re")) {
        char line[256];
        while (fgets(line, sizeof(line), f)) {
            unsigned value;
            // The value is octal, and the space in the format also matches the tab after the
            // colon. Without such a line, the 022 above stands.
            if (sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        fclose(f);
    }
    return mask;
}

bool writeInPlace(const std::string& path, const void* bytes, size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        tessera::log("host: cannot open %s: %s", path.c_str(), strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, bytes, size);
    // Saved before close, which may overwrite errno.
    int savedErrno = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok)
        tessera::log("host: cannot write %s: %s", path.c_str(), strerror(savedErrno));
    return ok;
}

} // namespace

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size, int mode)
{
    if (path.empty()) {
        tessera::log("host: cannot write a file with an empty path");
        return false;
    }
    // Replace what a symbolic link points to, not the link itself.
    std::string target = path;
    char resolved[PATH_MAX];
    struct stat st;
    // st is filled only when this is true, so each later use of st.st_mode depends on exists.
    bool exists = stat(path.c_str(), &st) == 0;
    if (exists && realpath(path.c_str(), resolved))
        target = resolved;
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            tessera::log("host: cannot write %s: it is a directory", path.c_str());
            return false;
        }
        return writeInPlace(target, bytes, size);
    }

    // Beside the target, because rename cannot move a file to another file system.
    std::string temp = target + ".tmp-XXXXXX";
    int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
        tessera::log("host: cannot write %s: %s", path.c_str(), strerror(errno));
        return false;
    }
    // mkostemp makes the file 0600; give it what a plain fopen would have, or the
    // mode of the file it replaces.
    mode_t fileMode;
    if (mode >= 0) {
        fileMode = static_cast<mode_t>(mode) & 07777;
    } else if (exists) {
        fileMode = st.st_mode & 07777;
    } else {
        // With a umask of 022 this gives 0644.
        fileMode = 0666 & ~currentUmask();
    }
    // The order matters: the data must be on disk before the rename makes it visible under the
    // final name.
    bool ok = fchmod(fd, fileMode) == 0 && writeAll(fd, bytes, size) && fsync(fd) == 0;
    int savedErrno = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        // The rename did not happen if we get here, so the temporary file is still there to
        // remove.
        unlink(temp.c_str());
        tessera::log("host: cannot write %s: %s", path.c_str(), strerror(savedErrno));
    }
    return ok;
}

} // namespace host
} // namespace tessera
