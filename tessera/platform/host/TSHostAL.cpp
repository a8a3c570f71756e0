/*
 * Wraps OpenAL Soft in plain functions around one shared, use-counted output device. A caller
 * takes a use with openDevice, creates a context, binds it on its thread and then works with
 * sources and buffers; at the end it destroys the context and gives the use back with closeDevice.
 * The source, buffer and listener calls pass straight through and act on the calling thread's
 * context. Device state sits in one mutex-guarded struct, while binding goes through two extension
 * functions fetched when the device opens. useWaveWriter has to run before the first open.
 */
#include "tessera/platform/host/TSHostAL.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <alsa/asoundlib.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "tessera/core/TSLog.h"
#include "tessera/platform/host/TSHostPaths.h"

namespace tessera {
namespace host {
namespace al {

// The enumerators are passed to and from the library without translation, so a differing value has
// to stop the build.
static_assert(NO_ERROR == AL_NO_ERROR && INVALID_NAME == AL_INVALID_NAME && INVALID_ENUM == AL_INVALID_ENUM &&
                  INVALID_VALUE == AL_INVALID_VALUE && INVALID_OPERATION == AL_INVALID_OPERATION &&
                  OUT_OF_MEMORY == AL_OUT_OF_MEMORY,
              "error codes keep the library's values");
static_assert(FORMAT_MONO8 == AL_FORMAT_MONO8 && FORMAT_MONO16 == AL_FORMAT_MONO16 &&
                  FORMAT_STEREO8 == AL_FORMAT_STEREO8 && FORMAT_STEREO16 == AL_FORMAT_STEREO16,
              "formats keep the library's values");
static_assert(PITCH == AL_PITCH && POSITION == AL_POSITION && LOOPING == AL_LOOPING && BUFFER == AL_BUFFER &&
                  GAIN == AL_GAIN && SOURCE_STATE == AL_SOURCE_STATE && BUFFERS_QUEUED == AL_BUFFERS_QUEUED &&
                  BUFFERS_PROCESSED == AL_BUFFERS_PROCESSED && SEC_OFFSET == AL_SEC_OFFSET &&
                  SAMPLE_OFFSET == AL_SAMPLE_OFFSET,
              "parameters keep the library's values");
static_assert(INITIAL == AL_INITIAL && PLAYING == AL_PLAYING && PAUSED == AL_PAUSED && STOPPED == AL_STOPPED,
              "source states keep the library's values");

namespace {

struct HostALDevice {
    std::mutex mutex;
    ALCdevice* device = nullptr;
    // Counts the openDevice calls not yet given back. With two users the first closeDevice takes
    // it from 2 to 1 and the device stays; the second reaches 0 and closes it.
    int users = 0;
    // Only ever grows, also for a device that is closed again for lack of the extension.
    int opens = 0;
    // Stays set for the whole process, so repeated failed opens log the muted sound once.
    bool saidMuted = false;
    PFNALCSETTHREADCONTEXTPROC setThreadContext = nullptr;
    PFNALCGETTHREADCONTEXTPROC getThreadContext = nullptr;
};

HostALDevice& hostALDevice() {
    static HostALDevice shared;
    return shared;
}

// Context is only declared, never defined; its pointers are the library's ALCcontext pointers
// under another type.
ALCcontext* hostALNative(Context* context) { return reinterpret_cast<ALCcontext*>(context); }

// Does nothing on purpose; the parameters are those ALSA demands of an error handler.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card the audio library and ALSA under it print a dozen lines for every
// device they probe, at every start; the host says once that sound is muted instead.
// ALSOFT_LOGLEVEL set by hand (to look into a sound problem) lets both speak again.
void quietSoundLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::getenv("ALSOFT_LOGLEVEL") != nullptr) return;
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        snd_lib_error_set_handler(quietAlsaError);
    });
}

} // namespace

DeviceSettings& deviceSettings() {
    static DeviceSettings settings;
    return settings;
}

int deviceOpenCount() {
    HostALDevice& d = hostALDevice();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.opens;
}

bool useWaveWriter(const std::string& wavePath, std::string* why) {
    const auto refuse = [why](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    // The lock is held to the end, so openDevice cannot open the device between the check of opens
    // and the environment changes.
    HostALDevice& d = hostALDevice();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.opens > 0) return refuse("the sound device was opened before");
    if (wavePath.empty()) return refuse("no file named");
    // The name goes into a line-based settings file, where a line break would cut it off and start
    // another setting.
    if (wavePath.find('\n') != std::string::npos) return refuse("a line break in the file's name");
    // The library finds out only when the device opens, and then mutes the sound: a file
    // that cannot be written is refused now. Appending creates it and keeps what it holds.
    if (FILE* probe = std::fopen(wavePath.c_str(), "ab")) {
        std::fclose(probe);
    } else {
        return refuse(std::strerror(errno));
    }
    // A file of this process's own: the temporary directory is shared by every run of the
    // user, and another run's settings would send this one's sound to that run's file.
    std::string conf = getTemporaryDirectory() + "/alsoft-wave-XXXXXX.conf";
    // The 5 is the length of ".conf", which must follow the six X characters. mkstemps creates the
    // file and writes the chosen name into conf, which is why it needs a modifiable buffer.
    const int fd = mkstemps(&conf[0], 5);
    if (fd < 0) return refuse("cannot make the sound settings in " + getTemporaryDirectory() + ": " +
                              std::strerror(errno));
    close(fd);
    std::ofstream out(conf, std::ios::trunc);
    out << "[general]\nchannels = stereo\nsample-type = int16\nfrequency = 44100\ndrivers = wave\n"
        << "[wave]\nfile = " << wavePath << "\n";
    // Closing before the test lets a failed final write show up in the stream state as well.
    out.close();
    if (!out) return refuse("cannot write the sound settings " + conf);
    // The last argument 1 replaces a value inherited from the environment, which would otherwise
    // win over the file written here.
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    return true;
}

bool openDevice() {
    HostALDevice& d = hostALDevice();
    std::lock_guard<std::mutex> lock(d.mutex);
    // Tested before anything else, so the hook fails the call even while the device is open, and
    // no use is counted.
    if (deviceSettings().failOpen) return false;
    if (d.device == nullptr) {
        // Has to come before alcOpenDevice, whose probing prints the messages.
        quietSoundLibraries();
        d.device = alcOpenDevice(nullptr);
        if (d.device == nullptr) {
            if (!d.saidMuted) log("host audio: no sound output device; sound is muted");
            d.saidMuted = true;
            return false;
        }
        ++d.opens;
        // Every engine binds its own context per thread; without the extension two
        // engines would share whichever context was made current last.
        if (!alcIsExtensionPresent(d.device, "ALC_EXT_thread_local_context")) {
            log("host audio: the device lacks per-thread contexts");
            alcCloseDevice(d.device);
            d.device = nullptr;
            return false;
        }
        d.setThreadContext =
            reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(alcGetProcAddress(d.device, "alcSetThreadContext"));
        d.getThreadContext =
            reinterpret_cast<PFNALCGETTHREADCONTEXTPROC>(alcGetProcAddress(d.device, "alcGetThreadContext"));
    }
    // Reached only with a usable device. A failed open takes no use, so it must not be paired with
    // closeDevice.
    ++d.users;
    return true;
}

void closeDevice() {
    HostALDevice& d = hostALDevice();
    std::lock_guard<std::mutex> lock(d.mutex);
    // A surplus close is ignored; otherwise the count would turn negative and the next open would
    // not bring it back to 1.
    if (d.users == 0) return;
    if (--d.users == 0 && d.device != nullptr) {
        // Bindings are per thread, so this clears only the closing thread's. Contexts bound on
        // other threads have to be released there before the last use goes.
        d.setThreadContext(nullptr);
        alcCloseDevice(d.device);
        d.device = nullptr;
    }
}

bool isDeviceOpen() {
    HostALDevice& d = hostALDevice();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.device != nullptr;
}

Context* createContext() {
    HostALDevice& d = hostALDevice();
    std::lock_guard<std::mutex> lock(d.mutex);
    // The context does not count as a use, so its creator must hold one from openDevice for as
    // long as the context lives.
    if (d.device == nullptr || deviceSettings().failCreateContext) return nullptr;
    return reinterpret_cast<Context*>(alcCreateContext(d.device, nullptr));
}

void destroyContext(Context* context) {
    if (context == nullptr) return;
    HostALDevice& d = hostALDevice();
    // The function pointer is null until a device has been opened once in the process.
    if (d.getThreadContext != nullptr && d.getThreadContext() == hostALNative(context)) d.setThreadContext(nullptr);
    alcDestroyContext(hostALNative(context));
}

bool bindContext(Context* context) {
    HostALDevice& d = hostALDevice();
    // Before the first open nothing can be bound, so asking for no context succeeds and asking for
    // a real one fails.
    if (d.setThreadContext == nullptr) return context == nullptr;
    return d.setThreadContext(hostALNative(context)) == ALC_TRUE;
}

Context* currentContext() {
    HostALDevice& d = hostALDevice();
    if (d.getThreadContext == nullptr) return nullptr;
    return reinterpret_cast<Context*>(d.getThreadContext());
}

// These calls return no status: a failure is recorded by the library and has to be fetched with
// getError.
void genSources(int count, unsigned* names) { alGenSources(count, names); }
void deleteSources(int count, const unsigned* names) { alDeleteSources(count, names); }
void genBuffers(int count, unsigned* names) { alGenBuffers(count, names); }
void deleteBuffers(int count, const unsigned* names) { alDeleteBuffers(count, names); }

// The size is in bytes and the frequency in frames per second: one second of 16-bit stereo at
// 44100 Hz is 44100 * 4 = 176400 bytes.
void bufferData(unsigned buffer, int format, const void* data, int size, int frequency) {
    alBufferData(buffer, format, data, size, frequency);
}

void sourcei(unsigned source, Param param, int value) { alSourcei(source, param, value); }
void sourcef(unsigned source, Param param, float value) { alSourcef(source, param, value); }
void source3f(unsigned source, Param param, float x, float y, float z) { alSource3f(source, param, x, y, z); }

int getSourcei(unsigned source, Param param) {
    // The library leaves the variable alone when the query fails, so the result is then 0 rather
    // than an undefined value.
    ALint value = 0;
    alGetSourcei(source, param, &value);
    return value;
}

float getSourcef(unsigned source, Param param) {
    ALfloat value = 0.0f;
    alGetSourcef(source, param, &value);
    return value;
}

float getSource3fX(unsigned source, Param param) {
    // The library writes all three components, so y and z need a place even though they are
    // dropped.
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(source, param, &x, &y, &z);
    return x;
}

void sourcePlay(unsigned source) { alSourcePlay(source); }
void sourcePause(unsigned source) { alSourcePause(source); }
void sourceStop(unsigned source) { alSourceStop(source); }
void sourceRewind(unsigned source) { alSourceRewind(source); }

void sourceQueueBuffers(unsigned source, int count, const unsigned* buffers) {
    alSourceQueueBuffers(source, count, buffers);
}

// The library writes the names of the removed buffers into the array, which needs room for count
// entries. Asking for more than BUFFERS_PROCESSED reports is an error.
void sourceUnqueueBuffers(unsigned source, int count, unsigned* buffers) {
    alSourceUnqueueBuffers(source, count, buffers);
}

void listenerf(Param param, float value) { alListenerf(param, value); }

float getListenerf(Param param) {
    ALfloat value = 0.0f;
    alGetListenerf(param, &value);
    return value;
}

int getError() {
    // Without a context the library reports an invalid operation (and logs about it).
    if (currentContext() == nullptr) return INVALID_OPERATION;
    return alGetError();
}

} // namespace al
} // namespace host
} // namespace tessera
