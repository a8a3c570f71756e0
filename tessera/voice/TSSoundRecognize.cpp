/*
 * Feeds recorded audio or the microphone to the host's speech listeners and turns their JSON into
 * plain text. A recording goes through parseSoundPcmFile and parseSoundData to a thread that
 * writes it in parts; the microphone uses the second listener. Both listeners answer in onResults,
 * which has RecognitionResultReader extract the words, gathers them in _content and passes the
 * whole to ParlokitMain with the last piece. _content is shared by both ways in and is cleared at
 * each start, so they should not run at once.
 */
#include "tessera/voice/TSSoundRecognize.h"

#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "tessera/core/TSLog.h"
#include "tessera/voice/TSParlokitMain.h"

namespace tessera {
namespace parlokit {

namespace {

// Walks "ws" -> "cw" -> each candidate; false when the text is no JSON.
template <class Visit>
bool soundRecognizeWalk(const std::string& json, Visit visit) {
    rapidjson::Document document;
    // Iterative parsing: the recogniser's text comes from outside; no nesting can exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(json.c_str(), json.size());
    // Empty text counts as a parse error as well, so it is logged and no candidate is visited.
    if (document.HasParseError()) {
        log("json parser error");
        return false;
    }
    // Valid JSON of another shape is no error; the parts that do not fit are skipped. The type
    // checks have to come first, because FindMember needs an object and GetArray an array.
    if (!document.IsObject()) return true;
    auto ws = document.FindMember("ws");
    if (ws == document.MemberEnd() || !ws->value.IsArray()) return true;
    for (const auto& slot : ws->value.GetArray()) {
        if (!slot.IsObject()) continue;
        auto cw = slot.FindMember("cw");
        if (cw == slot.MemberEnd() || !cw->value.IsArray()) continue;
        for (const auto& candidate : cw->value.GetArray()) {
            if (candidate.IsObject()) visit(candidate);
        }
    }
    return true;
}

std::string soundRecognizeText(const rapidjson::Value& value) {
    if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
    // Integers are handled before other numbers because "%g" keeps six digits: 1234567 would
    // become 1.23457e+06. Null, booleans, arrays and objects give an empty text.
    if (value.IsInt64()) return std::to_string(value.GetInt64());
    if (value.IsNumber()) {
        char text[64];
        snprintf(text, sizeof text, "%g", value.GetDouble());
        return text;
    }
    return std::string();
}

std::string soundRecognizeTrim(const std::string& text) {
    const char* space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace

SoundRecognize::SoundRecognize() {
    using namespace host::speech;
    SpeechListener& understander = SpeechListener::sharedUnderstander();
    understander.setParameter(kParamAudioSource, "1");
    understander.setParameter(kParamAsrSch, "0");
    understander.setParameter(kParamAsrAudioPath, "");
    // Both listeners are shared objects that get a pointer to this one, so the destructor has to
    // take it back.
    understander.setDelegate(this);
    SpeechListener& recognizer = SpeechListener::sharedRecognizer();
    recognizer.setParameter(kParamDomain, "iat");
    recognizer.setParameter(kParamSampleRate, "8000");
    recognizer.setParameter(kParamAudioSource, "-1");
    recognizer.setDelegate(this);
}

SoundRecognize::~SoundRecognize() {
    host::speech::SpeechListener::sharedRecognizer().setDelegate(nullptr);
    host::speech::SpeechListener::sharedUnderstander().setDelegate(nullptr);
}

std::string SoundRecognize::content() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _content;
}

void SoundRecognize::parseSoundPcmFile(const std::string& path) {
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log("文件不存在");
        return;
    }
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    parseSoundData(&data);
}

void SoundRecognize::parseSoundData(const std::vector<char>* data) {
    if (data == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Cleared before listening starts, or onResults would append to the text of the previous
        // session.
        _content.clear();
    }
    host::speech::SpeechListener::sharedRecognizer().startListening();
    // The thread gets its own copy of the data and uses no member of this object, so the caller's
    // vector may go away while it runs.
    std::thread(&SoundRecognize::SoundProcessThread, *data).detach();
}

void SoundRecognize::SoundProcessThread(std::vector<char> data) {
    host::speech::SpeechListener& recognizer = host::speech::SpeechListener::sharedRecognizer();
    // Nine equal parts are written, then the rest with the remainder of the division: 16005 bytes
    // give nine parts of 1600 and a last one of 1605. Below 10 bytes a part is 0 and the last
    // write holds everything.
    const size_t part = data.size() / 10;
    for (size_t i = 0; i < 9; ++i) {
        if (!recognizer.writeAudio(data.data() + i * part, part)) {
            log("sendAudioThread[ERROR]");
            recognizer.stopListening();
            return;
        }
    }
    recognizer.writeAudio(data.data() + 9 * part, data.size() - 9 * part);
    recognizer.stopListening();
    log("sendAudioThread[OUT]");
}

void SoundRecognize::startListenMic() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _content.clear();
    }
    host::speech::SpeechListener::sharedUnderstander().startListening();
}

void SoundRecognize::stopListenMic() { host::speech::SpeechListener::sharedUnderstander().stopListening(); }

// Results come in pieces. The strings of the first entry are joined into one JSON text, and its
// words are appended to _content; pieces "turn " and "left" reach ParlokitMain once, as "turn
// left".
void SoundRecognize::onResults(const std::vector<std::vector<std::string>>& results, bool isLast) {
    std::string joined;
    if (!results.empty()) {
        for (const std::string& key : results.front()) joined += key;
    }
    log("听写结果：%s", joined.c_str());
    const std::string text = RecognitionResultReader::shareInstance()->getResultFromJson(joined);
    std::string content;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _content += text;
        // The copy lets the report below run without the lock, since the client may start another
        // recognition from it.
        content = _content;
    }
    log("resultFromJson = %s", text.c_str());
    if (isLast) ParlokitMain::getInstance()->onRecognizeResult(content);
}

void SoundRecognize::onError(int code, const std::string& description) {
    if (code != 0) log("发生错误：%d %s", code, description.c_str());
}

RecognitionResultReader* RecognitionResultReader::shareInstance() {
    static RecognitionResultReader* instance = new RecognitionResultReader();
    return instance;
}

// Words are joined without separators, and each candidate of a slot is added:
// {"ws":[{"cw":[{"w":"a"},{"w":"b"}]}]} gives "ab". Text that does not parse gives an empty
// result.
std::string RecognitionResultReader::getResultFromJson(const std::string& json) const {
    std::string out;
    soundRecognizeWalk(json, [&out](const rapidjson::Value& candidate) {
        auto w = candidate.FindMember("w");
        if (w != candidate.MemberEnd()) out += soundRecognizeText(w->value);
    });
    return out;
}

std::string RecognitionResultReader::getResultFromABNFJson(const std::string& json) const {
    std::string out;
    soundRecognizeWalk(json, [&out](const rapidjson::Value& candidate) {
        auto w = candidate.FindMember("w");
        auto sc = candidate.FindMember("sc");
        // A candidate with "w" of "open" and "sc" of 80 gives the line "open 置信度:80". Without "w"
        // the line still appears, with nothing before the label.
        out += w != candidate.MemberEnd() ? soundRecognizeText(w->value) : std::string();
        out += " 置信度:";
        out += sc != candidate.MemberEnd() ? soundRecognizeText(sc->value) : std::string("(null)");
        out += "\n";
    });
    return out;
}

// Reads one result per line and skips lines that lack a confidence, grammar or input field. "id=1
// name=x confidence=80 grammar=0 input=hello" gives "hello 置信度80" and a line break.
std::string RecognitionResultReader::getResultFormAsr(const std::string& text) const {
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t id = line.find("id=");
        const size_t name = line.find("name=");
        const size_t confidence = line.find("confidence=");
        const size_t grammar = line.find(" grammar=");
        const size_t input = line.find("input=");
        if (confidence == std::string::npos || grammar == std::string::npos || input == std::string::npos) {
            if (end == text.size()) break;
            continue;
        }
        // Requiring name after id keeps the unsigned length from wrapping round. An id of
        // "nomatch" empties the whole answer, including lines already gathered.
        if (id != std::string::npos && name != std::string::npos && name > id) {
            if (soundRecognizeTrim(line.substr(id + 3, name - id - 3)) == "nomatch") return std::string();
        }
        // Skips the 11 characters of "confidence=". If the grammar field comes earlier in the
        // line, the confidence stays empty.
        const size_t confidenceStart = confidence + 11;
        const std::string confidenceText =
            grammar > confidenceStart ? line.substr(confidenceStart, grammar - confidenceStart) : std::string();
        out += line.substr(input + 6) + " 置信度" + confidenceText + "\n";
        if (end == text.size()) break;
    }
    return out;
}

} // namespace parlokit
} // namespace tessera
