// libFuzzer entry: bytes read as a csb layout buffer by the timeline cache; a buffer that
// verifies becomes an action whose timelines are then played over their whole range.
#include <cstddef>
#include <cstdint>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/studio/timeline/TSActionTimelineCache.h"
#include "tessera/scene2d/TSNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tessera::AutoreleasePool pool("fuzz csb timeline");
    studio::timeline::ActionTimeline* action =
        studio::timeline::ActionTimelineCache::getInstance()->buildActionFromBuffer(data, size);
    if (action != nullptr) {
        // Frames of every timeline entered without a node: nothing is written, nothing breaks.
        for (studio::timeline::Timeline* timeline : action->getTimelines()) {
            for (int frame = 0; frame < 8; ++frame) timeline->stepToFrame(frame);
            timeline->gotoFrame(3);
        }
        (void)action->clone();
    }
    pool.clear();
    return 0;
}
