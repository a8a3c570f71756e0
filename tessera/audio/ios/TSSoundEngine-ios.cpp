/*
 * Decodes sound files to PCM and plays them on a fixed pool of AL sources. Buffers sit in a table
 * indexed by sound id, with state 0 for empty, 1 for loaded and 2 for failed. To play, the engine
 * picks a source from a source group, attaches the buffer and starts it; a caller who wants
 * lasting control gets a sound source object, which locks its AL source until it is released. AL
 * calls act on the bound context, so methods bind the engine's own first. Loading and unloading
 * share a recursive mutex, because a background queue may load as well.
 */
#include "tessera/audio/ios/TSSoundEngine-ios.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/host/TSHostAL.h"
#include "tessera/platform/host/TSHostAudioFile.h"
#include "tessera/platform/host/TSHostNotificationCenter.h"
#include "tessera/platform/host/TSHostOperationQueue.h"
#include "tessera/platform/host/TSHostPaths.h"

namespace al = tessera::host::al;

namespace simpleaudio {

const char* const kSAN_BadAlContext = "kSAN_BadAlContext";
const char* const kSAN_AsynchLoadComplete = "kSAN_AsynchLoadComplete";

namespace {

// Written to a source and read back in init() to find out whether source gain works.
constexpr float kSoundEngineGainProbe = 0.7f;
constexpr int kSoundEngineReadPiece = 65536;  // bytes or frames read at a time

// Unless setMixerSampleRate has set the flag, _startOpenAL puts the rate back to 44100.
int s_mixerSampleRate = 44100;
bool s_mixerSampleRateSet = false;

std::string soundEngineExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension, while
    // "x/Hit.WAV" gives "wav".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot + 1);
    // The parameter is unsigned because tolower is undefined for negative char values, which bytes
    // above 127 can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Appends what the reader delivers, a piece at a time, up to `limit` bytes: the
// memory follows the data actually read, never the length a header claims.
template <typename ReadPiece>
bool soundEngineReadAll(std::vector<char>* out, int64_t limit, ReadPiece readPiece) {
    out->clear();
    while (int64_t(out->size()) < limit) {
        const size_t at = out->size();
        // With a limit of 100000 the first round asks for 65536 bytes and the second for 34464. A
        // short read does not end the loop; zero or a negative count does.
        const int64_t want = std::min<int64_t>(kSoundEngineReadPiece, limit - int64_t(at));
        out->resize(at + size_t(want), 0);
        int64_t got = readPiece(out->data() + at, want);
        out->resize(at + size_t(std::max<int64_t>(got, 0)));
        if (got <= 0) break;
    }
    // Data read before an error still counts as success; only an empty result is a failure.
    return !out->empty();
}

// A header's frame count is outside input: clamp before multiplying so a huge claim stays a
// bounded read rather than an overflow.
int64_t claimedBytes(int64_t frames, int64_t frameBytes) {
    // With 4-byte frames, 1000 frames give 4000, and anything above 536870911 frames gives
    // INT_MAX. The result therefore fits an int, which loadBuffer relies on when it casts the
    // size.
    if (frames <= 0 || frameBytes <= 0) return 0;
    return frames > INT_MAX / frameBytes ? INT_MAX : frames * frameBytes;
}

} // namespace

// The format and frequency are written only on the way to success, and a false return leaves pcm
// empty, so loadBuffer can judge the outcome by the data alone.
bool saReadSoundFile(const std::string& fullPath, std::vector<char>* pcm, int* format, int* frequency) {
    pcm->clear();
    if (fullPath.empty()) return false;
    tessera::host::AudioFile file;
    if (!file.open(fullPath)) return false;
    const tessera::host::AudioFile::DataFormat& f = file.dataFormat();
    if (f.channels < 1 || f.channels > 2) return false;
    const std::string ext = soundEngineExtension(fullPath);
    // The extension picks the route: "wav" or none copies the stored samples, anything else is
    // decoded to 16 bits whatever the file holds.
    if (ext == "wav" || ext.empty()) {
        // Stored samples as they are: integer PCM, little-endian, 8 or 16 bits.
        if (!f.isWave || !f.linearPCM || f.bigEndian || (f.bitsPerChannel != 8 && f.bitsPerChannel != 16)) {
            return false;
        }
        // The second argument is the bytes in one frame: 2 channels at 16 bits make 2 * (16 / 8) =
        // 4.
        const int64_t claimed = claimedBytes(f.frames, f.channels * (f.bitsPerChannel / 8));
        if (!soundEngineReadAll(pcm, claimed,
                                [&](char* at, int64_t bytes) { return file.readRaw(at, bytes); })) {
            return false;
        }
        if (f.channels == 1) {
            *format = f.bitsPerChannel == 8 ? al::FORMAT_MONO8 : al::FORMAT_MONO16;
        } else {
            *format = f.bitsPerChannel == 8 ? al::FORMAT_STEREO8 : al::FORMAT_STEREO16;
        }
    } else {
        // Decoded samples take 2 bytes per channel. The decoder counts frames and the read loop
        // counts bytes, so the lambda converts both ways: a 65536-byte piece of stereo is 16384
        // frames.
        const int frameBytes = 2 * f.channels;
        const int64_t claimed = claimedBytes(f.frames, frameBytes);
        if (!soundEngineReadAll(pcm, claimed, [&](char* at, int64_t bytes) {
                return file.readFrames16(reinterpret_cast<int16_t*>(at), bytes / frameBytes) * frameBytes;
            })) {
            return false;
        }
        *format = f.channels == 1 ? al::FORMAT_MONO16 : al::FORMAT_STEREO16;
    }
    *frequency = int(f.sampleRate);
    return true;
}

// ---- SAUtilities ----

std::string SAUtilities::fullPathFromRelativePath(const std::string& path) {
    // Absolute paths pass through. "sounds/hit.wav" is split into the name "hit.wav" and the
    // directory "sounds/" for the bundle lookup; when nothing is found the path goes back
    // unchanged and opening the file decides.
    if (!path.empty() && path[0] == '/') return path;
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string found = tessera::host::bundlePathForResource(tessera::host::getBundleDirectory(), name, directory);
    return found.empty() ? path : found;
}

// ---- SASoundEngine ----

void SASoundEngine::setMixerSampleRate(int rate) {
    s_mixerSampleRate = rate;
    s_mixerSampleRateSet = true;
}

SASoundEngine::SASoundEngine() = default;

// Returns true on both paths. Whether sound can play shows in _functioning, which the load and
// play methods check.
bool SASoundEngine::init() {
    _asynchLoadProgress = 0.0f;
    _bufferTotal = kInitialBuffers;
    // The table must have its size before _startOpenAL runs, because that call generates an AL
    // buffer for each slot.
    _buffers.assign(size_t(_bufferTotal), BufferInfo());
    _startOpenAL();
    if (_context == nullptr || _sourceTotal == 0) {
        // A device without a context has no sources to play on: not working.
        _functioning = false;
        return true;
    }
    // One group, id 0, covers the whole pool until someone defines other groups.
    const int all = _sourceTotal;
    _redefineSourceGroups(&all, 1);
    _functioning = true;
    _preMuteGain = masterGain();
    _mute = false;
    _enabled = true;
    bindContext();
    unsigned first = _sources[0].sourceId;
    // Zero goes in first, so a value left from before cannot pass for the probe. The gain stays at
    // the probe value afterwards, which does no harm because playSound sets the gain for each
    // play.
    al::sourcef(first, al::GAIN, 0.0f);
    al::sourcef(first, al::GAIN, kSoundEngineGainProbe);
    _getGainWorks = al::getSourcef(first, al::GAIN) == kSoundEngineGainProbe;
    return true;
}

// The result only says whether the device opened; init() looks at the context and the source count
// instead.
bool SASoundEngine::_startOpenAL() {
    _context = nullptr;
    // The mixer-output-rate setting has no counterpart on this device: the rate is kept only.
    if (!s_mixerSampleRateSet) s_mixerSampleRate = 44100;
    if (!al::openDevice()) return false;
    _deviceOpen = true;
    _context = al::createContext();
    if (_context != nullptr) {
        _contextCurrent = true;
        bindContext();
        _generateBuffers(0, _bufferTotal - 1);
        _generateSources();
        // Drops any error left by the setup, so the next check does not report it.
        al::getError();
    }
    return true;
}

void SASoundEngine::_generateSources() {
    _sources.assign(kSourceLimit, SourceInfo());
    _sourceTotal = 0;
    bool failed = false;
    // Sources are made one by one until the first failure. If the sixth fails, entries 0 to 4 are
    // usable and _sourceTotal is 5. Usable entries thus form an unbroken run from 0, which lets
    // group entries be plain indexes into _sources.
    for (int i = 0; i < kSourceLimit; ++i) {
        if (!failed) {
            al::getError();
            al::genSources(1, &_sources[size_t(i)].sourceId);
            if (al::getError() == al::NO_ERROR) {
                al::sourcei(_sources[size_t(i)].sourceId, al::BUFFER, 0);
                _sources[size_t(i)].usable = true;
                ++_sourceTotal;
                continue;
            }
            failed = true;
        }
        _sources[size_t(i)].usable = false;
        _sources[size_t(i)].sourceId = 0;
    }
}

bool SASoundEngine::_generateBuffers(int first, int last) {
    bool ok = true;
    // Goes on after a failure so that each slot in the range gets a state; the result is true only
    // if the whole range succeeded.
    for (int i = first; i <= last; ++i) {
        BufferInfo& info = _buffers[size_t(i)];
        al::getError();
        al::genBuffers(1, &info.bufferId);
        info.bufferData = nullptr;
        info.bufferState = al::getError() == al::NO_ERROR ? 0 : 2;
        ok = ok && info.bufferState == 0;
    }
    return ok;
}

SASoundEngine::~SASoundEngine() {
    // Background loads write to _buffers and bind the context, so they must be over before either
    // is torn down.
    _loadQueues.clear();  // waits for asynchronous loads
    if (_context != nullptr) {
        bindContext();
        stopAllSounds();
        _sourceGroups.clear();
        // Sources go before buffers, because AL refuses to delete a buffer that is still attached
        // to a source.
        for (SourceInfo& source : _sources) {
            if (!source.usable) continue;
            al::sourcei(source.sourceId, al::BUFFER, 0);
            al::deleteSources(1, &source.sourceId);
            int error = al::getError();
            if (error != al::NO_ERROR) _lastErrorCode = error;
        }
        for (BufferInfo& buffer : _buffers) al::deleteBuffers(1, &buffer.bufferId);
        // Our own context, whichever one the thread had bound.
        al::destroyContext(_context);
        _context = nullptr;
    }
    _buffers.clear();
    // The device closes last, since AL does not close a device that still has a context.
    if (_deviceOpen) al::closeDevice();
    _sources.clear();
}

void SASoundEngine::setContextCurrent(bool current) {
    // Asking for a current context when none exists leaves the flag false.
    _contextCurrent = current && _context != nullptr;
    bindContext();
}

// With the flag off this binds no context at all, rather than leaving whichever one was bound
// before.
void SASoundEngine::bindContext() const { al::bindContext(_contextCurrent ? _context : nullptr); }

bool SASoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    std::string path = SAUtilities::fullPathFromRelativePath(filePath);
    std::vector<char> pcm;
    int format = 0;
    int frequency = 0;
    // A failed read is passed on as null data, which marks the slot as failed so that
    // validateBufferId rejects it.
    if (!saReadSoundFile(path, &pcm, &format, &frequency)) pcm.clear();
    return loadBufferFromData(soundId, pcm.empty() ? nullptr : pcm.data(), format, int(pcm.size()), frequency);
}

bool SASoundEngine::_growBuffers(int soundId) {
    // Adds whole steps of kBufferGrowth until the id fits. Resizing can move the table, so
    // references into _buffers must be taken after this call, as loadBufferFromData does.
    while (soundId >= _bufferTotal) {
        const int first = _bufferTotal;
        _buffers.resize(size_t(_bufferTotal + kBufferGrowth));
        _bufferTotal += kBufferGrowth;
        if (!_generateBuffers(first, _bufferTotal - 1)) return false;
    }
    return true;
}

bool SASoundEngine::loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq) {
    // The lock must be recursive: unloadBuffer takes it again below, and the background loader
    // already holds it when it gets here.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || !_functioning) return false;
    bindContext();
    if (soundId >= _bufferTotal && !_growBuffers(soundId)) return false;
    BufferInfo& info = _buffers[size_t(soundId)];
    if (soundData == nullptr) {
        info.bufferState = 2;
        return false;
    }
    // AL does not refill a buffer that is attached to a source, so a slot in state 1 or 2 is
    // unloaded first, which stops its sources and gives it a fresh AL buffer.
    if (info.bufferState != 0 && !unloadBuffer(soundId)) return false;
    // AL keeps an error until it is read. Clearing it here means the check after bufferData speaks
    // for that call alone; the same pattern recurs through the code below.
    al::getError();
    al::bufferData(info.bufferId, format, soundData, size, freq);
    if (al::getError() != al::NO_ERROR) {
        info.bufferState = 2;
        return false;
    }
    // The figures behind the duration and size queries change only once AL has accepted the data.
    info.format = format;
    info.sizeInBytes = size;
    info.frequencyInHz = freq;
    info.bufferState = 1;
    return true;
}

void SASoundEngine::loadBuffersAsynchronously(const std::vector<SABufferLoadRequest>& requests) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    setAsynchLoadProgress(0.0f);
    auto queue = std::make_unique<tessera::host::OperationQueue>();
    retain();  // the loader holds the engine while it runs
    // The reference count belongs to the main thread: the loader's hold goes back there.
    tessera::Scheduler* scheduler = tessera::EngineServices::getInstance()->getScheduler();
    // The request list is captured by copy, so the caller's vector may go away while the job runs.
    queue->addOperation([this, requests, scheduler] {
        setAsynchLoadProgress(0.0f);
        // Four requests give steps of 0.25. A file that fails to load still advances the progress.
        const float step = requests.empty() ? 0.0f : 1.0f / float(requests.size());
        for (const SABufferLoadRequest& request : requests) {
            {
                // Taken per file, not for the whole list, so another thread can load or unload
                // between two files.
                std::lock_guard<std::recursive_mutex> loadLock(_mutexBufferLoad);
                loadBuffer(request.soundId, request.filePath);
            }
            setAsynchLoadProgress(asynchLoadProgress() + step);
        }
        // Set outright because rounded steps may not add up to exactly 1, and an empty list adds
        // none. It comes before the notification, so observers find the progress complete.
        setAsynchLoadProgress(1.0f);
        tessera::host::NotificationCenter::defaultCenter().post(kSAN_AsynchLoadComplete);
        // Unbinds the context that loading bound on this worker thread before the job ends.
        al::bindContext(nullptr);
        scheduler->performFunctionInMainThread([this] { release(); });
    });
    // The engine keeps the queue so that clearing the list in the destructor can wait for its
    // work.
    _loadQueues.push_back(std::move(queue));
}

bool SASoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= _bufferTotal) return false;
    bindContext();
    BufferInfo& info = _buffers[size_t(soundId)];
    for (SourceInfo& source : _sources) {
        // The attachment is remembered after a sound ends, so sources that have finished playing
        // are detached too. Zero stands for no attachment.
        if (!source.usable || source.attachedBufferId != info.bufferId) continue;
        // Stop comes before detach, because AL rejects a buffer change on a playing source.
        al::sourceStop(source.sourceId);
        al::getError();
        al::sourcei(source.sourceId, al::BUFFER, 0);
        if (al::getError() == al::NO_ERROR) source.attachedBufferId = 0;
    }
    al::getError();
    al::deleteBuffers(1, &info.bufferId);
    bool ok = al::getError() == al::NO_ERROR;
    // The slot gets a new AL buffer at once, so a successful unload leaves it in state 0, ready
    // for the next load under the same id.
    al::genBuffers(1, &info.bufferId);
    ok = ok && al::getError() == al::NO_ERROR;
    info.bufferState = ok ? 0 : 2;
    return ok;
}

bool SASoundEngine::validateBufferId(int soundId) const {
    return soundId >= 0 && soundId < _bufferTotal && _buffers[size_t(soundId)].bufferState == 1;
}

// Gives -1 for a sound that is not loaded and 0 for an unknown format or rate. The factor is
// frames per byte: 176400 bytes of 16-bit stereo at 44100 Hz give 0.25 * 176400 / 44100 = 1
// second.
float SASoundEngine::bufferDurationInSeconds(int soundId) const {
    if (!validateBufferId(soundId)) return -1.0f;
    const BufferInfo& info = _buffers[size_t(soundId)];
    float factor = 0.0f;
    switch (info.format) {
    case al::FORMAT_MONO8:
        factor = 1.0f;
        break;
    case al::FORMAT_MONO16:
    case al::FORMAT_STEREO8:
        factor = 0.5f;
        break;
    case al::FORMAT_STEREO16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    return info.frequencyInHz > 0 ? factor * float(info.sizeInBytes) / float(info.frequencyInHz) : 0.0f;
}

int SASoundEngine::bufferSizeInBytes(int soundId) const {
    return validateBufferId(soundId) ? _buffers[size_t(soundId)].sizeInBytes : -1;
}

int SASoundEngine::bufferFrequencyInHertz(int soundId) const {
    return validateBufferId(soundId) ? _buffers[size_t(soundId)].frequencyInHz : -1;
}

void SASoundEngine::_redefineSourceGroups(const int* sizes, int total) {
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _sourceGroups.clear();
    }
    int start = 0;
    for (int i = 0; i < total; ++i) {
        SourceGroup group;
        group.count = std::max(0, sizes[i]);
        // Each entry packs a source index with a lock flag in the lowest bit. Sizes 2 and 3 give
        // group 0 the entries 0 and 2, and group 1 the entries 4, 6 and 8, which are sources 2, 3
        // and 4, all unlocked.
        for (int k = 0; k < group.count; ++k) group.sourceStatuses.push_back((start + k) << 1);
        start += group.count;
        _sourceGroups.push_back(group);
    }
    _sourceGroupTotal = static_cast<unsigned long long>(total);
}

void SASoundEngine::defineSourceGroups(const tessera::ValueVector& sizes) {
    std::vector<int> counts;
    for (const tessera::Value& v : sizes) {
        const bool number = v.getType() == tessera::Value::Type::INTEGER || v.getType() == tessera::Value::Type::FLOAT ||
                            v.getType() == tessera::Value::Type::DOUBLE || v.getType() == tessera::Value::Type::BYTE;
        // A value that is not a number counts as an empty group instead of being skipped, so group
        // ids keep matching positions in the list.
        counts.push_back(number ? v.asInt() : 0);
    }
    _redefineSourceGroups(counts.data(), int(counts.size()));
}

void SASoundEngine::defineSourceGroups(const int* sizes, int total) { _redefineSourceGroups(sizes, total); }

// Searches the group in a circle from the entry after the last one taken, and gives up after one
// full round. With 3 entries, a start at 1 and entry 1 locked, it returns the source of entry 2
// and the next search starts at 0. The caller must have bound the context, since a source's state
// may be queried.
int SASoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId) {
    if (sourceGroupId < 0 || sourceGroupId >= int(_sourceGroups.size())) return int(SA_NO_SOURCE);
    SourceGroup& group = _sourceGroups[size_t(sourceGroupId)];
    if (group.count == 0) return int(SA_NO_SOURCE);
    const int start = group.nextIndex;
    group.cursor = start;
    do {
        const int status = group.sourceStatuses[size_t(group.cursor)];
        const int index = status >> 1;
        const bool locked = (status & 1) != 0;
        bool take = !locked;
        // In an ordinary group a playing source may be taken over, and playSound then cuts its
        // sound off. A non-interruptible group passes over playing sources, so a new sound can be
        // refused when all are busy.
        if (take && group.nonInterruptible && index < int(_sources.size())) {
            take = al::getSourcei(_sources[size_t(index)].sourceId, al::SOURCE_STATE) != al::PLAYING;
        }
        if (take && index < int(_sources.size()) && _sources[size_t(index)].usable) {
            group.nextIndex = group.cursor + 1 >= group.count ? 0 : group.cursor + 1;
            return index;
        }
        group.cursor = group.cursor + 1 >= group.count ? 0 : group.cursor + 1;
    } while (group.cursor != start);
    return int(SA_NO_SOURCE);
}

// Returns the AL source id on success. A disabled engine, an unloaded sound or a blocked group
// gives SA_SOUND_CANNOT_PLAY; no free source, or an AL error on play, gives SA_NO_SOURCE.
unsigned int SASoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    if (!_enabled || !_functioning || !validateBufferId(soundId)) return SA_SOUND_CANNOT_PLAY;
    if (sourceGroupId >= 0 && sourceGroupId < int(_sourceGroups.size()) && _sourceGroups[size_t(sourceGroupId)].blocked) {
        return SA_SOUND_CANNOT_PLAY;
    }
    bindContext();
    const int index = _getSourceIndexForSourceGroup(sourceGroupId);
    if (index == int(SA_NO_SOURCE)) return SA_NO_SOURCE;
    SourceInfo& source = _sources[size_t(index)];
    const unsigned buffer = _buffers[size_t(soundId)].bufferId;
    al::getError();
    // A source taken over may still be playing, and AL would then refuse the new buffer.
    if (al::getSourcei(source.sourceId, al::SOURCE_STATE) == al::PLAYING) al::sourceStop(source.sourceId);
    al::sourcei(source.sourceId, al::BUFFER, int(buffer));
    al::sourcef(source.sourceId, al::PITCH, pitch);
    al::sourcei(source.sourceId, al::LOOPING, loop ? 1 : 0);
    al::sourcef(source.sourceId, al::GAIN, gain);
    // Pan is the x coordinate of the source, with y and z at zero. AL positions mono sounds only,
    // so it does not move stereo ones.
    al::source3f(source.sourceId, al::POSITION, pan, 0.0f, 0.0f);
    // Drops errors from the settings above, such as a pitch out of range, so that only a failed
    // start counts as failure.
    al::getError();
    al::sourcePlay(source.sourceId);
    int error = al::getError();
    if (error != al::NO_ERROR) {
        _lastErrorCode = error;
        // The notification goes out only when no context is bound; other errors are just recorded.
        if (!_contextCurrent || al::currentContext() == nullptr) {
            tessera::host::NotificationCenter::defaultCenter().post(kSAN_BadAlContext);
        }
        return SA_NO_SOURCE;
    }
    // unloadBuffer finds the sources it must stop through this record.
    source.attachedBufferId = buffer;
    return source.sourceId;
}

void SASoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (SourceGroup& group : _sourceGroups) {
        for (int& status : group.sourceStatuses) {
            // Groups are numbered without overlap, so a source has at most one entry and the
            // search can end at the first match. Source 3 is stored as 6 when unlocked and 7 when
            // locked.
            if ((status >> 1) == sourceIndex) {
                status = lock ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

// When the sound is not loaded or AL refuses the buffer, the source object keeps its previous
// sound id. A playing source is stopped and not started again.
bool SASoundEngine::_soundSourceAttachToBuffer(SASoundSource* soundSource, int soundId) {
    if (!validateBufferId(soundId)) return false;
    bindContext();
    const unsigned source = soundSource->sourceId();
    if (al::getSourcei(source, al::SOURCE_STATE) == al::PLAYING) al::sourceStop(source);
    al::getError();
    al::sourcei(source, al::BUFFER, int(_buffers[size_t(soundId)].bufferId));
    if (al::getError() != al::NO_ERROR) return false;
    _sources[soundSource->sourceIndex()].attachedBufferId = _buffers[size_t(soundId)].bufferId;
    soundSource->_setSoundIdField(soundId);
    return true;
}

SASoundSource* SASoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!_functioning) return nullptr;
    bindContext();
    const int index = _getSourceIndexForSourceGroup(sourceGroupId);
    if (index == int(SA_NO_SOURCE)) return nullptr;
    SASoundSource* source = SASoundSource::create(_sources[size_t(index)].sourceId, unsigned(index), this);
    if (source == nullptr) return nullptr;
    // Locked before attaching, so the failure path below is balanced: release() leads to the
    // destructor, which unlocks the source.
    _lockSource(index, true);
    if (!_soundSourceAttachToBuffer(source, soundId)) {
        source->release();
        return nullptr;
    }
    // The AL source may still carry pitch, pan, gain and looping from an earlier playSound, so
    // each is set to its default.
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    // The caller gets no reference of its own and must retain the object to keep it; once it goes,
    // the source returns to the pool.
    source->autorelease();
    return source;
}

void SASoundEngine::_soundSourcePreRelease(SASoundSource* source) { _lockSource(int(source->sourceIndex()), false); }

// The number is the AL source returned by playSound, not the id the sound was loaded under.
// Sources are reused, so an old number acts on whatever plays there now.
void SASoundEngine::stopSound(unsigned int soundId) {
    if (!_functioning) return;
    bindContext();
    al::sourceStop(soundId);
    al::getError();
}

void SASoundEngine::pauseSound(unsigned int soundId) {
    if (!_functioning) return;
    bindContext();
    al::sourcePause(soundId);
    al::getError();
}

void SASoundEngine::resumeSound(unsigned int soundId) {
    if (!_functioning) return;
    bindContext();
    // Only a paused source is started: playing a stopped one would start it afresh, and playing a
    // running one would restart it from the beginning.
    if (al::getSourcei(soundId, al::SOURCE_STATE) == al::PAUSED) al::sourcePlay(soundId);
    al::getError();
}

void SASoundEngine::stopAllSounds() {
    bindContext();
    for (const SourceInfo& source : _sources) {
        if (source.usable) al::sourceStop(source.sourceId);
    }
    al::getError();
}

void SASoundEngine::pauseAllSounds() {
    for (const SourceInfo& source : _sources) {
        if (source.usable) pauseSound(source.sourceId);
    }
    al::getError();
}

void SASoundEngine::resumeAllSounds() {
    for (const SourceInfo& source : _sources) {
        if (source.usable) resumeSound(source.sourceId);
    }
    al::getError();
}

void SASoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!_functioning || sourceGroupId < 0 || sourceGroupId >= int(_sourceGroups.size())) return;
    bindContext();
    // The shift drops the lock bit, so sources held by sound source objects are stopped as well.
    for (int status : _sourceGroups[size_t(sourceGroupId)].sourceStatuses) {
        al::sourceStop(_sources[size_t(status >> 1)].sourceId);
    }
    al::getError();
}

void SASoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool nonInterruptible) {
    if (sourceGroupId < 0 || sourceGroupId >= int(_sourceGroups.size())) return;
    _sourceGroups[size_t(sourceGroupId)].nonInterruptible = nonInterruptible;
}

void SASoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (sourceGroupId < 0 || sourceGroupId >= int(_sourceGroups.size())) return;
    // A YES blocks the group, as the platform engine has it.
    _sourceGroups[size_t(sourceGroupId)].blocked = enabled;
    // Blocking also silences what the group is playing; unblocking restarts nothing.
    if (enabled) stopSourceGroup(sourceGroupId);
}

bool SASoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    if (sourceGroupId < 0 || sourceGroupId >= int(_sourceGroups.size())) return false;
    // Reports the flag as it was set, so true means that playSound refuses this group.
    return _sourceGroups[size_t(sourceGroupId)].blocked;
}

float SASoundEngine::masterGain() {
    // While muted the listener gain is 0, so the remembered gain is reported instead.
    if (_mute) return _preMuteGain;
    bindContext();
    return al::getListenerf(al::GAIN);
}

void SASoundEngine::setMasterGain(float gain) {
    if (_mute) {
        // Only remembered for now; unmuting applies it.
        _preMuteGain = gain;
        return;
    }
    bindContext();
    al::listenerf(al::GAIN, gain);
}

void SASoundEngine::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        // Read before _mute is set, because masterGain would otherwise return the old remembered
        // value. With gain 0.8, muting, setting 0.5 and unmuting leaves the listener at 0.5.
        _preMuteGain = masterGain();
        bindContext();
        al::listenerf(al::GAIN, 0.0f);
        _mute = true;
    } else {
        // Cleared first, or setMasterGain would only store the gain and leave the listener silent.
        _mute = false;
        setMasterGain(_preMuteGain);
    }
}

void SASoundEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Enabling again does not restart the stopped sounds.
    if (!enabled) stopAllSounds();
}

float SASoundEngine::asynchLoadProgress() const {
    // Progress has its own mutex because the loader holds the load mutex for a whole file, and a
    // progress query should not wait that long.
    std::lock_guard<std::mutex> lock(_progressMutex);
    return _asynchLoadProgress;
}

void SASoundEngine::setAsynchLoadProgress(float progress) {
    std::lock_guard<std::mutex> lock(_progressMutex);
    _asynchLoadProgress = progress;
}

// ---- SASoundSource ----

SASoundSource* SASoundSource::create(unsigned sourceId, unsigned sourceIndex, SASoundEngine* engine) {
    // Gives null when memory runs out, which soundSourceForSound checks for.
    return new (std::nothrow) SASoundSource(sourceId, sourceIndex, engine);
}

SASoundSource::SASoundSource(unsigned sourceId, unsigned sourceIndex, SASoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine) {
    // Keeps the engine alive as long as this object, whose methods and destructor all lead back to
    // it.
    _engine->retain();
    _engine->bindContext();
    _preMuteGain = al::getSourcef(_sourceId, al::GAIN);
    _readError();
}

SASoundSource::~SASoundSource() {
    // Unlocking comes first, since the release after it may drop the last reference to the engine.
    _engine->_soundSourcePreRelease(this);
    _engine->release();
}

int SASoundSource::_readError() {
    // Reading the AL error also clears it, so it is kept here for later queries.
    _lastError = al::getError();
    return _lastError;
}

void SASoundSource::setPitch(float pitch) {
    _engine->bindContext();
    al::sourcef(_sourceId, al::PITCH, pitch);
    _readError();
}

float SASoundSource::pitch() {
    _engine->bindContext();
    float value = al::getSourcef(_sourceId, al::PITCH);
    _readError();
    return value;
}

void SASoundSource::setGain(float gain) {
    // A muted source only remembers the new gain, and gain() reports that value rather than the
    // silent 0.
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    _engine->bindContext();
    al::sourcef(_sourceId, al::GAIN, gain);
    _readError();
}

float SASoundSource::gain() {
    if (_mute) return _preMuteGain;
    _engine->bindContext();
    float value = al::getSourcef(_sourceId, al::GAIN);
    _readError();
    return value;
}

void SASoundSource::setPan(float pan) {
    _engine->bindContext();
    al::source3f(_sourceId, al::POSITION, pan, 0.0f, 0.0f);
    _readError();
}

float SASoundSource::pan() {
    _engine->bindContext();
    float x = al::getSource3fX(_sourceId, al::POSITION);
    _readError();
    return x;
}

void SASoundSource::setLooping(bool looping) {
    _engine->bindContext();
    al::sourcei(_sourceId, al::LOOPING, looping ? 1 : 0);
    _readError();
}

bool SASoundSource::looping() {
    _engine->bindContext();
    bool value = al::getSourcei(_sourceId, al::LOOPING) != 0;
    _readError();
    return value;
}

bool SASoundSource::isPlaying() {
    _engine->bindContext();
    bool value = al::getSourcei(_sourceId, al::SOURCE_STATE) == al::PLAYING;
    _readError();
    return value;
}

bool SASoundSource::play() {
    if (!_enabled) return false;
    _engine->bindContext();
    al::sourcePlay(_sourceId);
    if (_readError() != al::NO_ERROR) {
        // As in playSound, a failure is announced only when no context is bound.
        if (!_engine->isContextCurrent() || al::currentContext() == nullptr) {
            tessera::host::NotificationCenter::defaultCenter().post(kSAN_BadAlContext);
        }
        return false;
    }
    return true;
}

bool SASoundSource::stop() {
    _engine->bindContext();
    al::sourceStop(_sourceId);
    return _readError() == al::NO_ERROR;
}

bool SASoundSource::pause() {
    _engine->bindContext();
    al::sourcePause(_sourceId);
    return _readError() == al::NO_ERROR;
}

bool SASoundSource::rewind() {
    _engine->bindContext();
    // AL puts the source back at its start without playing it; play() is needed to hear it again.
    al::sourceRewind(_sourceId);
    return _readError() == al::NO_ERROR;
}

void SASoundSource::setSoundId(int soundId) {
    _engine->_soundSourceAttachToBuffer(this, soundId);
    _readError();
}

// Gives -1 once the attached sound is no longer loaded.
float SASoundSource::durationInSeconds() const { return _engine->bufferDurationInSeconds(_soundId); }

void SASoundSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        _preMuteGain = gain();
        // Must run before _mute is set: with the flag on, setGain would store the 0 as the gain to
        // restore and leave the source audible.
        setGain(0.0f);
        _mute = true;
    } else {
        _mute = false;
        setGain(_preMuteGain);
    }
}

void SASoundSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    // play() refuses until the source is enabled again, and enabling does not resume the sound.
    if (!enabled) stop();
}

// ---- SAAudioInterruptTargetGroup ----

void SAAudioInterruptTargetGroup::addAudioInterruptTarget(SAAudioInterruptProtocol* target) {
    // A new target takes on the group's state at once, because later only changes are passed on.
    target->setMute(_mute);
    target->setEnabled(_enabled);
    _children.push_back(target);
}

void SAAudioInterruptTargetGroup::removeAudioInterruptTarget(SAAudioInterruptProtocol* target) {
    // Drops each entry of the target, so one that was added twice is gone after a single call.
    _children.erase(std::remove(_children.begin(), _children.end(), target), _children.end());
}

void SAAudioInterruptTargetGroup::setMute(bool mute) {
    // An unchanged value is not passed on, so a target that was muted or unmuted directly keeps
    // its own setting until the group's value next changes.
    if (mute == _mute) return;
    _mute = mute;
    for (SAAudioInterruptProtocol* child : _children) child->setMute(mute);
}

void SAAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    for (SAAudioInterruptProtocol* child : _children) child->setEnabled(enabled);
}

} // namespace simpleaudio
