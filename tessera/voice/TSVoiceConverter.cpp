/*
 * Converts recorded PCM to AMR-NB and AMR-NB to WAV, one 160-sample frame at a time, through the
 * opencore-amrnb codec. Encoding skips the recorder's header and writes the magic, then loops over
 * whole PCM frames until one comes up short. Decoding checks the magic, lets the first frame fix
 * the header byte and size for the rest, and searches for that byte before each later frame. The
 * WAV header is written twice, because its sizes depend on a frame count known only at the end.
 */
#include "tessera/voice/TSVoiceConverter.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <cmath>
#include <cstring>

#include "tessera/core/TSLog.h"

namespace tessera {
namespace parlokit {

const unsigned char kAmrMagic[6] = {'#', '!', 'A', 'M', 'R', '\n'};

namespace {

// Bit rates of frame types 0 to 7; a frame carries rate / 50 bits of speech.
const int kVoiceConverterBitRates[8] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};

// Adding a half and truncating rounds correctly for non-negative values, which is what
// amrFrameSize() passes.
int voiceConverterRoundToInt(double x) { return static_cast<int>(x + 0.5); }

// Stores the low byte first whatever the host's byte order, as WAV fields require: 8000 (0x1F40)
// becomes 40 1F 00 00.
void voiceConverterPutLE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void voiceConverterPutLE16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

} // namespace

// The first rounding gives whole speech bytes and the second adds the header byte. Header 0x3C is
// type 7: 12200 / 50 / 8 = 30.5, rounded to 31, and 31 + 0.5 rounds to 32. Type 0 gives 11.875,
// then 12, then 13.
int amrFrameSize(unsigned char frameHeader) {
    const int type = (frameHeader >> 3) & 0x0F;
    if (type >= 8) return 0;
    const double r = kVoiceConverterBitRates[type] / 50.0 / 8.0;
    return voiceConverterRoundToInt(voiceConverterRoundToInt(r) + 0.5);
}

int readPcmFrame(short speech[kPcmFrameSamples], FILE* file, int channels, int bitsPerSample) {
    const bool known = (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16);
    if (!known) return 0;
    const size_t wanted = static_cast<size_t>(channels) * kPcmFrameSamples;
    if (bitsPerSample == 16) {
        // Sized for stereo, the larger case; mono fills the first 160 items.
        short items[2 * kPcmFrameSamples];
        const size_t got = fread(items, sizeof(short), wanted, file);
        // A partial frame counts as none, so the tail of a recording shorter than 160 samples ends
        // the encoder's loop.
        if (got < wanted) return 0;
        for (int i = 0; i < kPcmFrameSamples; ++i) {
            if (channels == 1) {
                speech[i] = items[i];
            } else {
                const uint16_t sum = static_cast<uint16_t>(static_cast<uint16_t>(items[2 * i]) +
                                                           static_cast<uint16_t>(items[2 * i + 1]));
                speech[i] = static_cast<short>(static_cast<short>(sum) / 2);
            }
        }
        return static_cast<int>(got);
    }
    unsigned char items[2 * kPcmFrameSamples];
    const size_t got = fread(items, 1, wanted, file);
    if (got < wanted) return 0;
    for (int i = 0; i < kPcmFrameSamples; ++i) {
        // The index steps by whole sample groups, so stereo input contributes its first channel.
        // The largest product, 255 * 128 = 32640, still fits a short.
        speech[i] = static_cast<short>(items[channels * i] * 128);
    }
    return static_cast<int>(got);
}

// Writes at the current position, so the file must stand at its start. For 50 frames, one second
// of sound, the data size is 50 * 160 * 2 = 16000 and the RIFF size 16040.
void writeWaveHeader(FILE* file, int frames) {
    const uint32_t dataSize = static_cast<uint32_t>(frames) * kPcmFrameSamples * 2;
    unsigned char h[kWaveHeaderSize] = {};
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own id and size field: 48 - 8 = 40 header bytes plus the
    // samples.
    voiceConverterPutLE32(h + 4, 40 + dataSize);
    memcpy(h + 8, "WAVE", 4);
    memcpy(h + 12, "fmt ", 4);
    voiceConverterPutLE32(h + 16, 20);
    voiceConverterPutLE16(h + 20, 1);     // linear PCM
    voiceConverterPutLE16(h + 22, 1);     // mono
    voiceConverterPutLE32(h + 24, 8000);  // samples per second
    voiceConverterPutLE32(h + 28, 16000); // bytes per second
    voiceConverterPutLE16(h + 32, 2);     // block alignment
    voiceConverterPutLE16(h + 34, 16);    // bits per sample
    // 36..39 stay zero: the four extra bytes of the 20-byte format block.
    memcpy(h + 40, "data", 4);
    voiceConverterPutLE32(h + 44, dataSize);
    fwrite(h, 1, sizeof h, file);
}

bool readFirstAmrFrame(FILE* file, unsigned char frame[kAmrMaxFrameSize], int* frameSize,
                       unsigned char* frameHeader) {
    memset(frame, 0, kAmrMaxFrameSize);
    unsigned char header = 0;
    // At the end of the file the zeroed buffer still goes to the decoder.
    if (fread(&header, 1, 1, file) != 1) header = 0;
    // A header of 0 means type 0 and a size of 13, so a file that ends right after the magic still
    // yields one frame.
    const int size = amrFrameSize(header);
    *frameHeader = header;
    *frameSize = size;
    if (size == 0) return false;
    frame[0] = header;
    // A body cut short is accepted here: the bytes not read stay zero from the memset above.
    const size_t got = fread(frame + 1, 1, static_cast<size_t>(size - 1), file);
    (void)got;
    return true;
}

bool readNextAmrFrame(FILE* file, unsigned char frame[kAmrMaxFrameSize], int frameSize,
                      unsigned char frameHeader) {
    // Keeps the read below inside the 32-byte frame buffer.
    if (frameSize <= 0 || frameSize > kAmrMaxFrameSize) return false;
    for (;;) {
        // The result is kept as an int so that EOF differs from a data byte 0xFF.
        const int c = fgetc(file);
        if (c == EOF) return false;
        if (static_cast<unsigned char>(c) == frameHeader) break;
    }
    frame[0] = frameHeader;
    const size_t rest = static_cast<size_t>(frameSize - 1);
    return fread(frame + 1, 1, rest, file) == rest;
}

int encodeWavFileToAmrFile(const char* pcmPath, const char* amrPath, int channels, int bitsPerSample) {
    FILE* in = fopen(pcmPath, "rb");
    if (in == nullptr) return 0;
    FILE* out = fopen(amrPath, "wb");
    if (out == nullptr) {
        fclose(in);
        return 0;
    }
    // Written before any audio is read, so a recording without a whole frame leaves a file of just
    // these six bytes and a result of 0.
    fwrite(kAmrMagic, 1, sizeof kAmrMagic, out);
    // The file was just opened, so this is also the offset from its start. Seeking past the end of
    // a short file is allowed; the first read then finds nothing.
    fseek(in, kRecorderHeaderSize, SEEK_CUR);
    // The argument 0 turns discontinuous transmission off, so silence is encoded as ordinary
    // speech frames.
    void* encoder = Encoder_Interface_init(0);
    int frames = 0;
    short speech[kPcmFrameSamples];
    unsigned char amrFrame[kAmrMaxFrameSize];
    for (;;) {
        memset(speech, 0, sizeof speech);
        if (readPcmFrame(speech, in, channels, bitsPerSample) == 0) break;
        ++frames;
        memset(amrFrame, 0, sizeof amrFrame);
        // In this mode 320 bytes of PCM become 32 bytes, exactly the buffer's size; 50 frames, one
        // second, take 1600 bytes.
        const int bytes = Encoder_Interface_Encode(encoder, MR122, speech, amrFrame, 0);
        if (bytes > 0) fwrite(amrFrame, 1, static_cast<size_t>(bytes), out);
    }
    Encoder_Interface_exit(encoder);
    fclose(out);
    fclose(in);
    return frames;
}

int decodeAmrFileToWavFile(const char* amrPath, const char* wavPath) {
    FILE* in = fopen(amrPath, "rb");
    if (in == nullptr) return 0;
    unsigned char magic[kAmrMagicSize];
    // Checked before the output is opened, so a file without the magic leaves an existing WAV file
    // untouched.
    if (fread(magic, 1, sizeof magic, in) != sizeof magic || memcmp(magic, kAmrMagic, sizeof magic) != 0) {
        fclose(in);
        return 0;
    }
    FILE* out = fopen(wavPath, "wb");
    if (out == nullptr) {
        log("voice: cannot create %s", wavPath);
        fclose(in);
        return 0;
    }
    // Reserves the 48 bytes in front of the samples; the sizes in it are for zero frames until the
    // rewrite below.
    writeWaveHeader(out, 0);
    void* decoder = Decoder_Interface_init();
    int frames = 0;
    unsigned char amrFrame[kAmrMaxFrameSize] = {};
    short pcm[kPcmFrameSamples] = {};
    int frameSize = 0;
    unsigned char frameHeader = 0;
    // A first frame whose type has no size gives no frame at all: without a size no later
    // frame can be found either.
    if (readFirstAmrFrame(in, amrFrame, &frameSize, &frameHeader)) {
        Decoder_Interface_Decode(decoder, amrFrame, pcm, 0);
        fwrite(pcm, sizeof(short), kPcmFrameSamples, out);
        ++frames;
        for (;;) {
            memset(amrFrame, 0, sizeof amrFrame);
            memset(pcm, 0, sizeof pcm);
            if (!readNextAmrFrame(in, amrFrame, frameSize, frameHeader)) break;
            // The decoder carries state from frame to frame, so one instance must see the frames
            // in file order. The last argument 0 marks the frame as received intact.
            Decoder_Interface_Decode(decoder, amrFrame, pcm, 0);
            fwrite(pcm, sizeof(short), kPcmFrameSamples, out);
            ++frames;
        }
    }
    log("frame = %d", frames);
    Decoder_Interface_exit(decoder);
    fclose(out);
    fclose(in);
    // The first handle is closed beforehand so its buffered samples are in the file. Mode "r+b"
    // starts at offset 0 without truncating, whereas "wb" would erase the audio.
    FILE* update = fopen(wavPath, "r+b");
    if (update != nullptr) {
        writeWaveHeader(update, frames);
        fclose(update);
    }
    return frames;
}

int32_t VoiceConverter::wavToAmr(const std::string& pcmPath, const std::string& amrSavePath) {
    // One channel and 16 bits are fixed here, so a recording in another form has to go through
    // encodeWavFileToAmrFile() directly.
    return encodeWavFileToAmrFile(pcmPath.c_str(), amrSavePath.c_str(), 1, 16) > 0 ? 0 : 1;
}

int32_t VoiceConverter::amrToWav(const std::string& amrPath, const std::string& wavSavePath) {
    return decodeAmrFileToWavFile(amrPath.c_str(), wavSavePath.c_str()) > 0 ? 1 : 0;
}

} // namespace parlokit
} // namespace tessera
