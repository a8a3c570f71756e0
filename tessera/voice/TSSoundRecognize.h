#pragma once
// Speech recognition of a recorded message: the recording is fed to the speech client's
// recogniser in ten parts from a thread of its own, the partial results are collected, and
// the last one hands the whole text to the library core (command 37).

#include <mutex>
#include <string>
#include <vector>

#include "tessera/platform/host/TSHostSpeech.h"

namespace tessera {
namespace parlokit {

class SoundRecognize : public host::speech::SpeechDelegate {
public:
    SoundRecognize();
    ~SoundRecognize() override;

    void parseSoundPcmFile(const std::string& path);
    void parseSoundData(const std::vector<char>* data);
    // The feeder: ten writes, then stop listening.
    static void SoundProcessThread(std::vector<char> data);
    void startListenMic();
    void stopListenMic();

    void onResults(const std::vector<std::vector<std::string>>& results, bool isLast) override;
    void onError(int code, const std::string& description) override;

    std::string content() const;

private:
    mutable std::mutex _mutex;
    std::string _content;
};

// Reads the recogniser's JSON results into plain text.
class RecognitionResultReader {
public:
    static RecognitionResultReader* shareInstance();

    // The words of every candidate of every slot, in order; empty when nothing matched,
    // nullopt-like `ok` false for a null input.
    std::string getResultFromJson(const std::string& json) const;
    // Each candidate's word, " 置信度:" and its score, and a line break.
    std::string getResultFromABNFJson(const std::string& json) const;
    // A grammar result in line form: "input 置信度confidence\n" per matched line; empty
    // as soon as a line's id is "nomatch".
    std::string getResultFormAsr(const std::string& text) const;
};

} // namespace parlokit
} // namespace tessera
