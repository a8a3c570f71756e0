/*
 * Supplies the upload addresses, where a non-empty host setting takes precedence over the built-in
 * one, and escapes text for use inside a JSON string.
 */
#include "tessera/voice/TSVoiceTypes.h"

#include <cstdio>

#include "tessera/platform/host/TSHostVoice.h"

namespace tessera {
namespace parlokit {

std::string voiceUploadUrl() {
    const std::string& setting = host::voiceHostSettings().uploadUrl;
    return setting.empty() ? std::string(TESSERA_VOICE_UPLOAD_URL) : setting;
}

std::string imageUploadUrl() {
    const std::string& setting = host::voiceHostSettings().imageUploadUrl;
    return setting.empty() ? std::string(TESSERA_IMAGE_UPLOAD_URL) : setting;
}

std::string jsonEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Plain char may be signed; without this cast UTF-8 bytes from 0x80 up could compare below
        // 0x20 and be escaped. They are copied unchanged instead.
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                char escaped[8];
                snprintf(escaped, sizeof escaped, "\\u%04x", u);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace parlokit
} // namespace tessera
