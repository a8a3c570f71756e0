/*
 * Measures what one touch costs the dispatcher when a thousand nodes in a scene each own a
 * listener. Both benchmarks use one function that builds the scene, makes it the running one,
 * dispatches the same event repeatedly and then takes the setup down again, because the director's
 * dispatcher is shared. A callback counter confirms that the listeners were really reached.
 */
#include <benchmark/benchmark.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"

#include "tests/support/RunningScene.h"

using namespace tessera;

namespace {

using tessera::testing::RunningScene;

// One began touch offered to 1,000 node-owned one-by-one listeners, none of which
// claims it, so every listener is asked. `sortEachTime` marks the nodes dirty before
// each dispatch, forcing the scene-graph sort as after a z-order change.
void dispatchToNodeListeners(benchmark::State& state, bool sortEachTime) {
    const int kListeners = 1000;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    Scene* scene = Scene::create();
    scene->addChild(Camera::create());
    int asked = 0;
    for (int i = 0; i < kListeners; ++i) {
        Node* node = Node::create();
        // Orders cycle through 0 to 6 (node 8 gets 1), so the order of insertion differs from the
        // z-order and sorting has real work to do.
        node->setLocalZOrder(i % 7);
        scene->addChild(node);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&asked](Touch*, Event*) {
            ++asked;
            return false;
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }
    RunningScene::set(scene);
    scene->onEnter();
    // Has to come after the scene is made the running one, since `scene` is still used once the
    // pool has let go of it.
    PoolManager::getInstance()->getCurrentPool()->clear();

    Touch touch;
    touch.setTouchInfo(0, 100.0f, 100.0f);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({&touch});

    for (auto _ : state) {
        if (sortEachTime) dispatcher->markNodeListenersDirty(scene);
        dispatcher->dispatchEvent(&event);
    }
    // The count is exact: 10 iterations must produce 10,000 callbacks.
    if (asked != kListeners * static_cast<int>(state.iterations())) state.SkipWithError("not every listener was asked");
    state.SetItemsProcessed(state.iterations() * kListeners);

    scene->onExit();
    RunningScene::set(nullptr);
    // The callbacks hold a reference to the local `asked`, so they must not stay registered after
    // this function returns.
    dispatcher->removeAllEventListeners();
}

void BM_TouchTo1000NodeListeners(benchmark::State& state) { dispatchToNodeListeners(state, false); }
BENCHMARK(BM_TouchTo1000NodeListeners)->Unit(benchmark::kMicrosecond);

void BM_TouchTo1000NodeListenersResorted(benchmark::State& state) { dispatchToNodeListeners(state, true); }
BENCHMARK(BM_TouchTo1000NodeListenersResorted)->Unit(benchmark::kMicrosecond);

} // namespace
