// libFuzzer target: parse arbitrary bytes as a properties file, then walk the tree
// through every getter. The bytes reach the parser as a file, its only entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "FuzzSetUp.h"
#include "tessera/platform/TSProperties.h"

namespace {

void walk(tessera::Properties* p, int depth) {
    if (depth > 64) return;
    tessera::Vec4 v4;
    tessera::Mat4 m;
    tessera::Quaternion q;
    p->rewind();
    while (const char* name = p->getNextProperty()) {
        p->getType(name);
        p->getString();
        p->getInt(name);
        p->getVec4(name, &v4);
        p->getMat4(name, &m);
        p->getQuaternionFromAxisAngle(name, &q);
        p->getColor(name, &v4);
    }
    while (tessera::Properties* child = p->getNextNamespace()) walk(child, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("fuzz-properties", 0);
    if (fd < 0) fuzzSetUpFailedErrno("memfd_create");
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) fuzzSetUpFailedErrno("writing the input");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (tessera::Properties* root = tessera::Properties::createNonRefCounted(path)) {
        walk(root, 0);
        delete root->clone();
        delete root;
    }
    close(fd);
    return 0;
}
