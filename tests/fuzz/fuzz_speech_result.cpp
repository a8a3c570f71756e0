// libFuzzer entry: bytes read as the speech recogniser's results: the JSON of dictation and
// of grammar results, and the line form of a grammar result.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tessera/voice/TSSoundRecognize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const tessera::parlokit::RecognitionResultReader* reader =
        tessera::parlokit::RecognitionResultReader::shareInstance();
    (void)reader->getResultFromJson(text);
    (void)reader->getResultFromABNFJson(text);
    (void)reader->getResultFormAsr(text);
    return 0;
}
