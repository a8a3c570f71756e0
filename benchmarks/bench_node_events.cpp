// Tree edits against their plain cost in the same run:
// - a deep chain built bottom-up (each new node takes the chain so far as its child), with
//   a transition alive (never run) and without: addChild's check that the child does not
//   keep its new parent should cost nothing more for a child holding no keeping node;
// - a parent entering 20,000 children whose enter handlers each remove the sibling before
//   them, against handlers that do nothing and against the same removals after the walk:
//   the walk goes on in one step however the list shifts, so what is left is the removals'
//   own cost;
// - the same for the cleanup walk, which remembers the children that left behind it;
// - removeAllChildren of 1,000 children whose exit handlers each move a child and sort the
//   list, against the same sorts before the walk: the walk goes on from the front after each
//   sort, one more pass per sort, below the sort's own cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "tessera/actions/TSTransition.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

using namespace tessera;

namespace {

void buildChain(int depth) {
    AutoreleasePool pool;
    Node* top = Node::create();
    top->retain();
    for (int i = 1; i < depth; ++i) {
        Node* above = Node::create();
        above->addChild(top);
        top->release();
        top = above;
        top->retain();
    }
    benchmark::DoNotOptimize(top);
    top->release();
}

void chainAdd(benchmark::State& state, bool withTransition) {
    Director::getInstance();
    TransitionScene* transition = nullptr;
    if (withTransition) {
        AutoreleasePool pool;
        transition = TransitionScene::create(1.0f, Scene::create());
        transition->retain();
    }
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state) buildChain(depth);
    if (transition != nullptr) transition->release();
    state.counters["nodes"] = depth;
}

void BM_DeepChainAdd(benchmark::State& state) { chainAdd(state, false); }
void BM_DeepChainAddWithLiveTransition(benchmark::State& state) { chainAdd(state, true); }

// Enters a parent of `count` pairs of children, a sibling and a handler node after it. How
// the handler nodes' enter handlers go: doing nothing, removing the sibling before them, or
// doing nothing while the same removals come after the walk (the removals' own cost).
enum class Removal { None, FromHandlers, AfterTheWalk };

void enterWalk(benchmark::State& state, Removal removal) {
    Director::getInstance();
    const int count = static_cast<int>(state.range(0));
    AutoreleasePool pool;
    for (auto _ : state) {
        state.PauseTiming();
        Node* parent = Node::create();
        std::vector<Node*> siblings;
        siblings.reserve(count);
        for (int i = 0; i < count; ++i) {
            Node* sibling = Node::create();
            Node* handler = Node::create();
            parent->addChild(sibling);
            parent->addChild(handler);
            siblings.push_back(sibling);
            if (removal == Removal::FromHandlers) {
                handler->setOnEnterCallback([parent, sibling] { parent->removeChild(sibling); });
            } else {
                handler->setOnEnterCallback([] {});
            }
        }
        state.ResumeTiming();
        parent->onEnter();
        if (removal == Removal::AfterTheWalk) {
            for (Node* sibling : siblings) parent->removeChild(sibling);
        }
        state.PauseTiming();
        parent->onExit();
        parent->removeAllChildren();
        pool.clear();
        state.ResumeTiming();
    }
    state.counters["handlers"] = count;
}

// The cleanup walk over the same pairs: the handler nodes' cleanup (as a script's cleanup
// handler would) removes the sibling before them without cleanup, or does nothing.
class CleanupHandlerNode : public Node {
public:
    static CleanupHandlerNode* create() {
        auto* node = new CleanupHandlerNode();
        node->init();
        node->autorelease();
        return node;
    }
    void cleanup() override {
        if (sibling != nullptr) getParent()->removeChild(sibling, false);
        Node::cleanup();
    }
    Node* sibling = nullptr;
};

void cleanupWalk(benchmark::State& state, Removal removal) {
    Director::getInstance();
    const int count = static_cast<int>(state.range(0));
    AutoreleasePool pool;
    for (auto _ : state) {
        state.PauseTiming();
        Node* parent = Node::create();
        std::vector<Node*> siblings;
        siblings.reserve(count);
        for (int i = 0; i < count; ++i) {
            Node* sibling = Node::create();
            CleanupHandlerNode* handler = CleanupHandlerNode::create();
            parent->addChild(sibling);
            parent->addChild(handler);
            siblings.push_back(sibling);
            if (removal == Removal::FromHandlers) handler->sibling = sibling;
        }
        state.ResumeTiming();
        parent->cleanup();
        if (removal == Removal::AfterTheWalk) {
            for (Node* sibling : siblings) parent->removeChild(sibling, false);
        }
        state.PauseTiming();
        parent->removeAllChildren();
        pool.clear();
        state.ResumeTiming();
    }
    state.counters["handlers"] = count;
}

// removeAllChildren of a running parent whose children's exit callbacks each give the last
// child the front place and sort the list, or whose same sorts come before the walk.
void removeAllWalk(benchmark::State& state, bool sortsInHandlers) {
    Director::getInstance();
    const int count = static_cast<int>(state.range(0));
    AutoreleasePool pool;
    for (auto _ : state) {
        state.PauseTiming();
        Node* parent = Node::create();
        parent->onEnter();
        int front = 0;
        const auto sortLastToFront = [parent, &front] {
            const Vector<Node*>& children = parent->getChildren();
            children.at(children.size() - 1)->setLocalZOrder(--front);
            parent->sortAllChildren();
        };
        for (int i = 0; i < count; ++i) {
            Node* child = Node::create();
            parent->addChild(child);
            if (sortsInHandlers) child->setOnExitCallback(sortLastToFront);
        }
        state.ResumeTiming();
        if (!sortsInHandlers) {
            for (int i = 0; i < count; ++i) sortLastToFront();
        }
        parent->removeAllChildren();
        state.PauseTiming();
        parent->onExit();
        pool.clear();
        state.ResumeTiming();
    }
    state.counters["handlers"] = count;
}

void BM_EnterWalk(benchmark::State& state) { enterWalk(state, Removal::None); }
void BM_EnterWalkThenRemoveSiblings(benchmark::State& state) { enterWalk(state, Removal::AfterTheWalk); }
void BM_EnterWalkRemovingSiblings(benchmark::State& state) { enterWalk(state, Removal::FromHandlers); }
void BM_CleanupWalk(benchmark::State& state) { cleanupWalk(state, Removal::None); }
void BM_CleanupWalkThenRemoveSiblings(benchmark::State& state) { cleanupWalk(state, Removal::AfterTheWalk); }
void BM_CleanupWalkRemovingSiblings(benchmark::State& state) { cleanupWalk(state, Removal::FromHandlers); }
void BM_RemoveAllAfterSorts(benchmark::State& state) { removeAllWalk(state, false); }
void BM_RemoveAllSortingInHandlers(benchmark::State& state) { removeAllWalk(state, true); }

BENCHMARK(BM_DeepChainAdd)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepChainAddWithLiveTransition)->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterWalk)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterWalkThenRemoveSiblings)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterWalkRemovingSiblings)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanupWalk)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanupWalkThenRemoveSiblings)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanupWalkRemovingSiblings)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveAllAfterSorts)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveAllSortingInHandlers)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
