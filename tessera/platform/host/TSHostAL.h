#pragma once
// The host's sound output: the device's audio library (OpenAL Soft on Linux) behind a
// small interface, so that the engine's sound code reads as it would on the device
// without including the library's headers.
//
// One output device serves the whole process: every context is made on it, and it is
// closed when its last user lets go. Each caller works in a context of its own and
// binds it on every thread that makes calls for it (bindContext, per thread), so one
// engine's listener gain or sources never reach another's.
//
// The backend is OpenAL Soft's own choice, from its configuration (ALSOFT_CONF,
// ALSOFT_DRIVERS): tests pick the null backend or the wave-file writer, which records
// in real time what the device played.
//
// Names, parameters and error codes keep the audio library's numeric values.

#include <cstdint>
#include <string>

namespace tessera {
namespace host {
namespace al {

struct Context;  // opaque context of the shared device

enum Error : int {
    NO_ERROR = 0,
    INVALID_NAME = 0xA001,
    INVALID_ENUM = 0xA002,
    INVALID_VALUE = 0xA003,
    INVALID_OPERATION = 0xA004,
    OUT_OF_MEMORY = 0xA005,
};

enum Format : int {
    FORMAT_MONO8 = 0x1100,
    FORMAT_MONO16 = 0x1101,
    FORMAT_STEREO8 = 0x1102,
    FORMAT_STEREO16 = 0x1103,
};

enum Param : int {
    PITCH = 0x1003,
    POSITION = 0x1004,
    LOOPING = 0x1007,
    BUFFER = 0x1009,
    GAIN = 0x100A,
    SOURCE_STATE = 0x1010,
    BUFFERS_QUEUED = 0x1015,
    BUFFERS_PROCESSED = 0x1016,
    SEC_OFFSET = 0x1024,
    SAMPLE_OFFSET = 0x1025,
};

enum SourceState : int {
    INITIAL = 0x1011,
    PLAYING = 0x1012,
    PAUSED = 0x1013,
    STOPPED = 0x1014,
};

// ---- device and contexts ----

// Takes a use of the shared device, opening it on first use (the default device, no
// name). False when it cannot be opened (or a test made it fail); without a sound card
// the host logs once that sound is muted, and the libraries' own probing stays quiet.
bool openDevice();
// Gives the use back; the device closes with its last use.
void closeDevice();
bool isDeviceOpen();

// A context without attributes on the shared device; null without a device.
Context* createContext();
// Unbinds it from the calling thread when bound there, then destroys it.
void destroyContext(Context* context);
// Binds the context to the calling thread (null: none). Later calls of this thread go to it.
bool bindContext(Context* context);
// The context the calling thread's calls go to, or null.
Context* currentContext();

// ---- sources and buffers (names are 0 when not generated) ----

void genSources(int count, unsigned* names);
void deleteSources(int count, const unsigned* names);
void genBuffers(int count, unsigned* names);
void deleteBuffers(int count, const unsigned* names);
// Copies the PCM into the buffer.
void bufferData(unsigned buffer, int format, const void* data, int size, int frequency);

void sourcei(unsigned source, Param param, int value);
void sourcef(unsigned source, Param param, float value);
void source3f(unsigned source, Param param, float x, float y, float z);
int getSourcei(unsigned source, Param param);
float getSourcef(unsigned source, Param param);
// x of a vector parameter.
float getSource3fX(unsigned source, Param param);
void sourcePlay(unsigned source);
void sourcePause(unsigned source);
void sourceStop(unsigned source);
void sourceRewind(unsigned source);
void sourceQueueBuffers(unsigned source, int count, const unsigned* buffers);
void sourceUnqueueBuffers(unsigned source, int count, unsigned* buffers);

void listenerf(Param param, float value);
float getListenerf(Param param);

// Reads and clears the error of the current context (NO_ERROR without a context).
int getError();

// Sends the device's output to a 16-bit stereo 44.1 kHz WAV file instead of a sound card
// (the library's wave writer, which runs in real time from the first context on; the
// file is complete once the device closes). Must come before the first device opens in
// the process: the library reads its configuration once. False, with the reason in
// `why` when given, when it came too late, the file cannot be written (it is created,
// not emptied) or the settings could not be written.
bool useWaveWriter(const std::string& wavePath, std::string* why = nullptr);

// ---- test hooks ----

struct DeviceSettings {
    bool failOpen = false;           // openDevice fails
    bool failCreateContext = false;  // createContext returns null
};
DeviceSettings& deviceSettings();
// How many times the device was opened since the process started.
int deviceOpenCount();

} // namespace al
} // namespace host
} // namespace tessera
