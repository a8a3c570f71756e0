/*
 * Loads editor animations from csb buffers or JSON and keeps one prototype action for each file
 * name. The create methods that take a csb or JSON file look up or build the prototype and hand
 * out a clone, so that playing one copy does not disturb another; the load methods return the
 * shared prototype itself. A csb buffer is verified, then read from action to tracks to key
 * frames, and a track's property name decides which frame class is built. The simulator path
 * converts a csd file on the spot and bypasses the cache.
 */
#include "tessera/core/TSScriptSupport.h"
#include "tessera/editor-support/studio/timeline/TSActionTimelineCache.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "TSCsbSchema_generated.h"
#include "tessera/core/TSLog.h"
#include "tessera/editor-support/studio/TSCsdFlatBuffersConverter.h"
#include "tessera/editor-support/studio/TSDataPath.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/reader/TSCsbVerify.h"
#include "tessera/platform/TSFileUtils.h"

namespace studio {
namespace timeline {

namespace {
// Created by the first getInstance call and deleted by destroyInstance, which also discards the
// cached prototypes; a later getInstance starts with a new object.
ActionTimelineCache* actionTimelineCacheInstance = nullptr;

// Frame index and tween flag, shared by every sub-table.
template <class Table>
void timelineCacheCommon(Frame* frame, const Table* table)
{
    // A template because the generated sub-tables share no base class, only accessors of the same
    // name.
    frame->setFrameIndex(static_cast<unsigned int>(table->frameIndex()));
    frame->setTween(table->tween());
}

// Turns a resource entry into the name a texture frame stores: the full path for type 0, the
// sprite frame's own name for type 1. A path that is refused, a file that does not exist or
// another type gives an empty string, and the frame is still created.
std::string timelineCacheTextureName(const csb::ResourceData* resource)
{
    auto* files = tessera::FileUtils::getInstance();
    const std::string path = resource->path() != nullptr ? resource->path()->str() : "";
    const std::string sheet = resource->plistFile() != nullptr ? resource->plistFile()->str() : "";
    switch (resource->resourceType()) {
    case 0:
        // The path is checked before the file system is asked, so a refused path is never looked
        // up.
        if (isBundleRelativePath(path, "ActionTimelineCache") && files->isFileExist(path)) {
            return files->fullPathForFilename(path);
        }
        return "";
    case 1:
        // A sprite frame of a sheet that must exist; looked up in the frame cache when entered.
        if (isBundleRelativePath(sheet, "ActionTimelineCache") && isBundleRelativePath(path, "ActionTimelineCache") &&
            files->isFileExist(sheet)) {
            return path;
        }
        return "";
    default:
        return "";
    }
}

// Frames a required field is missing from are left out.
Frame* timelineCacheMissing(const std::string& property)
{
    // Returns null so that loadFrame can log and leave in a single statement.
    tessera::log("ActionTimelineCache: a \"%s\" frame lacks its value; it is left out", property.c_str());
    return nullptr;
}
} // namespace

ActionTimelineCache* ActionTimelineCache::getInstance()
{
    if (actionTimelineCacheInstance == nullptr) actionTimelineCacheInstance = new ActionTimelineCache();
    return actionTimelineCacheInstance;
}

ActionTimelineCache::~ActionTimelineCache() { tessera::ScriptEngineManager::removePlainObject(this); }

void ActionTimelineCache::destroyInstance()
{
    delete actionTimelineCacheInstance;
    actionTimelineCacheInstance = nullptr;
}

// Chooses the loader by what follows the last dot: "ui.main.csb" gives "csb". The comparison is
// case-sensitive, and a name without a dot is compared whole. Other extensions give null.
ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? fileName : fileName.substr(dot + 1);
    if (extension == "csb") return createActionWithFlatBuffersFile(fileName);
    if (extension == "json" || extension == "ExportJson") return createActionFromJson(fileName);
    return nullptr;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersFile(const std::string& fileName)
{
    ActionTimeline* prototype = loadAnimationActionWithFlatBuffersFile(fileName);
    // A clone for each caller, since an action holds its own play position and its timelines are
    // bound to one tree's nodes.
    return prototype != nullptr ? prototype->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionFromJson(const std::string& fileName)
{
    ActionTimeline* prototype = loadAnimationActionWithFile(fileName);
    return prototype != nullptr ? prototype->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFlatBuffersFile(const std::string& fileName)
{
    // The key is the name as passed, not the resolved path, so two spellings of one file are
    // loaded and kept separately.
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    auto* files = tessera::FileUtils::getInstance();
    const tessera::Data data = files->loadFileData(files->fullPathForFilename(fileName));
    // Failures are not cached: the next call for this name reads the file again.
    if (data.isNull()) {
        tessera::log("ActionTimelineCache: cannot read \"%s\"", fileName.c_str());
        return nullptr;
    }
    return loadAnimationWithDataBuffer(data, fileName);
}

// Once a name is cached the data passed in is ignored, even if it differs from what was loaded
// before.
ActionTimeline* ActionTimelineCache::loadAnimationWithDataBuffer(const tessera::Data& data, const std::string& fileName)
{
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    ActionTimeline* action = buildActionFromBuffer(data.getBytes(), static_cast<size_t>(data.getSize()));
    if (action == nullptr) {
        tessera::log("ActionTimelineCache: \"%s\" is not a readable csb buffer", fileName.c_str());
        return nullptr;
    }
    _animationActions.insert(fileName, action);
    return action;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName)
{
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    auto* files = tessera::FileUtils::getInstance();
    return loadAnimationActionWithContent(fileName, files->getStringFromFile(files->fullPathForFilename(fileName)));
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content)
{
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    rapidjson::Document document;
    // Iterative parsing: a deeply nested file cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(content.c_str());
    auto* json = JsonDictionaryHelper::getInstance();
    // Duration, speed and timelines all sit under "action"; a missing speed falls back to 1,
    // normal pace.
    const rapidjson::Value& actionJson = json->getSubDictionary(document, "action");

    auto* action = ActionTimeline::create();
    action->setDuration(json->getIntValue(actionJson, "duration"));
    action->setTimeSpeed(json->getFloatValue(actionJson, "speed", 1.0f));
    const int count = json->getArrayCount(actionJson, "timelines");
    for (int i = 0; i < count; ++i) {
        // Timelines that yield no object are skipped without giving up the rest of the action.
        if (Timeline* timeline = loadTimelineFromJson(json->getDictionaryFromArray(actionJson, "timelines", i))) {
            action->addTimeline(timeline);
        }
    }
    _animationActions.insert(fileName, action);
    return action;
}

Timeline* ActionTimelineCache::loadTimelineFromJson(const rapidjson::Value& json)
{
    const char* frameType = JsonDictionaryHelper::getInstance()->getStringValue(json, "frameType");
    auto it = frameType != nullptr ? _funcs.find(frameType) : _funcs.end();
    if (it == _funcs.end()) {
        // No JSON frame format is defined: say which timeline goes.
        tessera::log("ActionTimelineCache: JSON timeline of frame type \"%s\" skipped: no reader for it",
                     frameType != nullptr ? frameType : "");
        return nullptr;
    }
    return nullptr;
}

// Builds straight from a csd file and caches nothing, so each call converts the file again. The
// caller gets the built action itself, not a clone.
ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersForSimulator(const std::string& fileName)
{
    auto* converter = CsdFlatBuffersConverter::getInstance();
    converter->setIsSimulator(true);
    flatbuffers::FlatBufferBuilder* builder = converter->createFlatBuffersWithCsdFileForSimulator(fileName);
    // A failed conversion holds no builder: deleting then would free the buffer of an enclosing load.
    if (builder == nullptr) return nullptr;
    ActionTimeline* action = buildActionFromBuffer(builder->GetBufferPointer(), builder->GetSize());
    // Has to come after the build, which reads the builder's memory. The action keeps no pointers
    // into it: numbers are copied and strings go through str().
    converter->deleteFlatBufferBuilder();
    return action;
}

ActionTimeline* ActionTimelineCache::buildActionFromBuffer(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size == 0) return nullptr;
    // Must precede GetCsbDocument, which only reinterprets the bytes and follows the offsets it
    // finds in them.
    if (!verifyCsbBuffer(bytes, size)) {
        tessera::log("ActionTimelineCache: the buffer fails verification");
        return nullptr;
    }
    const csb::CsbDocument* document = csb::GetCsbDocument(bytes);
    // Verification proves that offsets are sound, not that optional fields are present, which is
    // why this and later accessors are still tested for null.
    const csb::TimelineAction* actionTable = document->action();
    if (actionTable == nullptr) {
        tessera::log("ActionTimelineCache: the buffer holds no action table");
        return nullptr;
    }
    auto* action = ActionTimeline::create();
    action->setDuration(actionTable->duration());
    action->setTimeSpeed(actionTable->speed());

    if (const auto* ranges = document->animationList()) {
        for (const csb::AnimationRange* range : *ranges) {
            // Records are looked up by name, so a range without one could not be played or
            // removed.
            if (range->name() == nullptr) {
                tessera::log("ActionTimelineCache: an animation range without a name is left out");
                continue;
            }
            action->addAnimationInfo(AnimationInfo(range->name()->str(), range->startIndex(), range->endIndex()));
        }
    }

    // The property name is kept beside each timeline just for the sort below. Tracks stored as
    // Scale, Alpha, Position are added as Alpha, Position, Scale.
    std::vector<std::pair<std::string, Timeline*>> timelines;
    if (const auto* tracks = actionTable->timelines()) {
        for (const csb::TimelineTrack* track : *tracks) {
            // A timeline comes back only for a track whose property is present and not empty, so
            // property() can be read here without another test.
            if (Timeline* timeline = loadTimelineFromBuffer(track)) timelines.emplace_back(track->property()->str(), timeline);
        }
    }
    // Applied in the order of their property names; equal names keep file order.
    std::stable_sort(timelines.begin(), timelines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : timelines) action->addTimeline(entry.second);
    return action;
}

Timeline* ActionTimelineCache::loadTimelineFromBuffer(const csb::TimelineTrack* track)
{
    // Without a property name there is no telling which sub-table of the key frames to read, so
    // the whole track is dropped.
    if (track->property() == nullptr || track->property()->size() == 0) return nullptr;
    const std::string property = track->property()->str();
    auto* timeline = Timeline::create();
    // Set before the timeline reaches addTimeline, which files it under this tag for binding.
    timeline->setActionTag(track->actionTag());
    if (const auto* frames = track->frames()) {
        for (const csb::KeyFrame* keyFrame : *frames) {
            // Frames that cannot be built are left out one by one. With an unknown property, or no
            // frames at all, the timeline is still returned, only empty.
            if (Frame* frame = loadFrame(property, keyFrame)) timeline->addFrame(frame);
        }
    }
    return timeline;
}

// The property name selects both the sub-table to read and the frame class to create. The usual
// pattern is: check the table and its required value, set the value, then the common fields, then
// the easing. A required value that is missing is logged; an unknown property returns null without
// a log line.
Frame* ActionTimelineCache::loadFrame(const std::string& property, const csb::KeyFrame* keyFrame)
{
    if (property == "VisibleForFrame") {
        const csb::BoolFrame* table = keyFrame->boolFrame();
        if (table == nullptr) return timelineCacheMissing(property);
        auto* frame = VisibleFrame::create();
        frame->setVisible(table->value());
        timelineCacheCommon(frame, table);
        readEasingData(frame, table->easingData());
        return frame;
    }
    if (property == "Position") {
        const csb::PointFrame* table = keyFrame->pointFrame();
        if (table == nullptr || table->position() == nullptr) return timelineCacheMissing(property);
        auto* frame = PositionFrame::create();
        frame->setPosition(tessera::Vec2(table->position()->x(), table->position()->y()));
        timelineCacheCommon(frame, table);
        readEasingData(frame, table->easingData());
        return frame;
    }
    if (property == "Scale" || property == "RotationSkew" || property == "AnchorPoint") {
        // The three share the scale frame's layout.
        const csb::ScaleFrame* table = keyFrame->scaleFrame();
        if (table == nullptr || table->scale() == nullptr) return timelineCacheMissing(property);
        const float x = table->scale()->x();
        const float y = table->scale()->y();
        // Held as the base type so that the shared index, tween and easing steps below are written
        // once for all three classes.
        Frame* frame = nullptr;
        if (property == "Scale") {
            auto* scale = ScaleFrame::create();
            scale->setScaleX(x);
            scale->setScaleY(y);
            frame = scale;
        } else if (property == "RotationSkew") {
            auto* skew = RotationSkewFrame::create();
            skew->setSkewX(x);
            skew->setSkewY(y);
            frame = skew;
        } else {
            auto* anchor = AnchorPointFrame::create();
            anchor->setAnchorPoint(tessera::Vec2(x, y));
            frame = anchor;
        }
        timelineCacheCommon(frame, table);
        readEasingData(frame, table->easingData());
        return frame;
    }
    if (property == "CColor") {
        const csb::ColorFrame* table = keyFrame->colorFrame();
        if (table == nullptr || table->color() == nullptr) return timelineCacheMissing(property);
        auto* frame = ColorFrame::create();
        frame->setColor(tessera::Color3B(table->color()->r(), table->color()->g(), table->color()->b()));
        timelineCacheCommon(frame, table);
        readEasingData(frame, table->easingData());
        return frame;
    }
    if (property == "FrameEvent") {
        const csb::EventFrame* table = keyFrame->eventFrame();
        if (table == nullptr || table->value() == nullptr) return timelineCacheMissing(property);
        auto* frame = EventFrame::create();
        // An empty event name is not an error: the frame is added and keeps the event it was
        // created with. Only a missing value drops the frame.
        if (table->value()->size() != 0) frame->setEvent(table->value()->str());
        timelineCacheCommon(frame, table);
        readEasingData(frame, table->easingData());
        return frame;
    }
    if (property == "FileData") {
        const csb::TextureFrame* table = keyFrame->textureFrame();
        // The path is required for type 0 only. With other types a missing path lets the frame
        // through with an empty texture name.
        if (table == nullptr || table->textureFile() == nullptr ||
            (table->textureFile()->resourceType() == 0 && table->textureFile()->path() == nullptr)) {
            return timelineCacheMissing(property);
        }
        auto* frame = TextureFrame::create();
        frame->setTextureName(timelineCacheTextureName(table->textureFile()));
        timelineCacheCommon(frame, table);
        readEasingData(frame, table->easingData());
        return frame;
    }
    if (property == "Alpha" || property == "ZOrder") {
        const csb::IntFrame* table = keyFrame->intFrame();
        if (table == nullptr) return timelineCacheMissing(property);
        if (property == "Alpha") {
            auto* frame = AlphaFrame::create();
            // Keeps the low eight bits: 0 to 255 pass unchanged, while 256 would become 0.
            frame->setAlpha(static_cast<uint8_t>(table->value()));
            timelineCacheCommon(frame, table);
            return frame;
        }
        auto* frame = ZOrderFrame::create();
        frame->setZOrder(table->value());
        timelineCacheCommon(frame, table);
        readEasingData(frame, table->easingData());
        return frame;
    }
    if (property == "ActionValue") {
        const csb::InnerActionFrame* table = keyFrame->innerActionFrame();
        // The animation name is required because the frame is set to enter by name below; the
        // single frame index is stored as well.
        if (table == nullptr || table->animationName() == nullptr) return timelineCacheMissing(property);
        auto* frame = InnerActionFrame::create();
        frame->setInnerActionType(table->innerActionType());
        frame->setSingleFrameIndex(table->singleFrameIndex());
        frame->setEnterWithName(true);
        frame->setAnimationName(table->animationName()->str());
        timelineCacheCommon(frame, table);
        readEasingData(frame, table->easingData());
        return frame;
    }
    if (property == "BlendFunc") {
        const csb::BlendFrame* table = keyFrame->blendFrame();
        if (table == nullptr) return timelineCacheMissing(property);
        auto* frame = BlendFuncFrame::create();
        // The blend pair is optional: without it the frame is still added, with the blend function
        // it was created with.
        if (const csb::FlatBlend* blend = table->blendFunc()) {
            frame->setBlendFunc({static_cast<uint32_t>(blend->src()), static_cast<uint32_t>(blend->dst())});
        }
        timelineCacheCommon(frame, table);
        return frame;
    }
    return nullptr;
}

void ActionTimelineCache::readEasingData(Frame* frame, const csb::EasingData* easing)
{
    // No easing table leaves the frame's tween type and parameters as they were created.
    if (easing == nullptr) return;
    frame->setTweenType(easing->type());
    if (const auto* points = easing->points()) {
        std::vector<float> params;
        // Points are flattened to x, y, x, y in file order, two floats each: (0.1, 0.2) and (0.3,
        // 0.4) become 0.1, 0.2, 0.3, 0.4. When the points field is absent only the type is set.
        params.reserve(points->size() * 2);
        for (const csb::FlatPoint* point : *points) {
            params.push_back(point->x());
            params.push_back(point->y());
        }
        frame->setEasingParams(params);
    }
}

} // namespace timeline
} // namespace studio
