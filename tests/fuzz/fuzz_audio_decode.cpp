// Both engines' decoding entry points on arbitrary bytes: the audio engine's decoded
// sound (whole or streamed) and the effects engine's file reader. Sounds arrive by hot
// update, so a file must never make either allocate beyond what it holds or crash.
// The first byte picks the file name's extension, which picks the effects engine's path.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSetUp.h"
#include "tessera/audio/ios/TSAudioCache-ios.h"
#include "tessera/audio/ios/TSSoundEngine-ios.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/host/TSHostAL.h"

namespace {

const char* const kFuzzAudioExtensions[] = {".wav", "", ".ogg", ".flac", ".aiff", ".mp3", ".caf", ".au"};
tessera::host::al::Context* s_fuzzAudioContext = nullptr;
std::string s_fuzzAudioDir;

} // namespace

// libsndfile 1.2's Ogg Vorbis reader leaks its codec state when it gives up on a broken
// stream: the allocations are the library's own, made and dropped inside sf_open.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No sound card: the library's null backend.
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    if (!tessera::host::al::openDevice()) fuzzSetUpFailed("no OpenAL device (null backend)");
    s_fuzzAudioContext = tessera::host::al::createContext();
    if (s_fuzzAudioContext == nullptr) fuzzSetUpFailed("no OpenAL context");
    char pattern[] = "/tmp/fuzz-audio-XXXXXX";
    if (mkdtemp(pattern) == nullptr) fuzzSetUpFailedErrno("scratch directory /tmp/fuzz-audio-*");
    s_fuzzAudioDir = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t kinds = sizeof(kFuzzAudioExtensions) / sizeof(kFuzzAudioExtensions[0]);
    const std::string path = s_fuzzAudioDir + "/input" + kFuzzAudioExtensions[data[0] % kinds];
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data + 1, 1, size - 1, f) != size - 1 || std::fclose(f) != 0)
        fuzzSetUpFailedErrno("writing the input to " + path);

    std::vector<char> pcm;
    int format = 0, frequency = 0;
    simpleaudio::saReadSoundFile(path, &pcm, &format, &frequency);

    {
        auto record = tessera::experimental::AudioCache::create(s_fuzzAudioContext);
        record->_fullPath = path;
        tessera::experimental::AudioCache::readDataTask(record);
    }
    // The decode queued its load step for the main thread: run and drop it.
    tessera::Director::getInstance()->getScheduler()->update(0.0f);
    std::remove(path.c_str());
    return 0;
}
