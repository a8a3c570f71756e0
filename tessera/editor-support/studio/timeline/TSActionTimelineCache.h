#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "tessera/core/TSData.h"
#include "tessera/core/TSMap.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"

namespace studio {
namespace csb {
struct TimelineTrack;
struct EasingData;
struct KeyFrame;
} // namespace csb

namespace timeline {

// Turns the editor's animation files (csb buffers and JSON) into actions, keeping one prototype
// per file name as the caller gave it. The create operations hand out clones; the load
// operations hand out the prototype itself.
class ActionTimelineCache {
public:
    static ActionTimelineCache* getInstance();
    static void destroyInstance();

    void init() {}
    void purge() { _animationActions.clear(); }
    void removeAction(const std::string& fileName) { _animationActions.erase(fileName); }

    // By the extension: "csb", or "json" and "ExportJson" (case-sensitive); anything else: null.
    ActionTimeline* createAction(const std::string& fileName);
    ActionTimeline* createActionWithFlatBuffersFile(const std::string& fileName);
    ActionTimeline* createActionFromJson(const std::string& fileName);

    // Null for a file that cannot be read or a buffer that fails verification.
    ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);
    ActionTimeline* loadAnimationWithDataBuffer(const tessera::Data& data, const std::string& fileName);
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    // Content is ignored for a file name already cached.
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);

    // From an editor XML layout through the converter; neither cached nor cloned.
    ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& fileName);

    // A new action from a csb buffer (verified first); null when the buffer is not one.
    ActionTimeline* buildActionFromBuffer(const uint8_t* bytes, size_t size);

private:
    ActionTimelineCache() = default;
    ~ActionTimelineCache();
    Timeline* loadTimelineFromBuffer(const csb::TimelineTrack* track);
    Timeline* loadTimelineFromJson(const rapidjson::Value& json);
    Frame* loadFrame(const std::string& property, const csb::KeyFrame* keyFrame);
    static void readEasingData(Frame* frame, const csb::EasingData* easing);

    // JSON frame readers by frame type; no JSON frame format exists, so it stays empty.
    std::unordered_map<std::string, std::function<Frame*(const rapidjson::Value&)>> _funcs;
    tessera::Map<std::string, ActionTimeline*> _animationActions;
};

} // namespace timeline
} // namespace studio
