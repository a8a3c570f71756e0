// The voice files on arbitrary bytes: a downloaded message goes through the AMR decoder
// (magic, first frame, resynchronisation on its header byte), and the player reads the
// WAV file that the decoder wrote; the recorder's file goes through the encoder. None of
// them may read past a buffer or crash, whatever the bytes.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSetUp.h"
#include "tessera/platform/host/TSHostVoice.h"
#include "tessera/voice/TSVoiceConverter.h"

namespace {
std::string s_fuzzAmrDir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/fuzz-amr-XXXXXX";
    if (mkdtemp(pattern) == nullptr) fuzzSetUpFailedErrno("scratch directory /tmp/fuzz-amr-*");
    s_fuzzAmrDir = pattern;
    // The decoder logs its frame count on every input; libFuzzer reports on standard error.
    if (freopen("/dev/null", "w", stdout) == nullptr) fuzzSetUpFailedErrno("standard output to /dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = s_fuzzAmrDir + "/in.amr";
    const std::string wav = s_fuzzAmrDir + "/out.caf";
    const std::string amr = s_fuzzAmrDir + "/out.amr";
    FILE* file = fopen(input.c_str(), "wb");
    if (file == nullptr || (size > 0 && fwrite(data, 1, size, file) != size) || fclose(file) != 0)
        fuzzSetUpFailedErrno("writing the input to " + input);
    const int frames = tessera::parlokit::decodeAmrFileToWavFile(input.c_str(), wav.c_str());
    if (frames > 0) {
        std::ifstream in(wav, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() != 48 + 320u * static_cast<unsigned>(frames)) abort();
        std::string error;
        if (!tessera::host::VoicePlayer::createWithData(bytes, &error)) abort();
    }
    // The same bytes as a WAV the player is handed, and as the recorder's file.
    std::string error;
    tessera::host::VoicePlayer::createWithData(std::vector<char>(data, data + size), &error);
    tessera::parlokit::encodeWavFileToAmrFile(input.c_str(), amr.c_str(), 1, 16);
    return 0;
}
