#include <benchmark/benchmark.h>

#include <vector>

#include "tessera/actions/TSActionInterval.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSNode.h"

using namespace tessera;

namespace {

// One action-manager step over 10,000 nodes, each running a move and a rotation in
// sequence, repeated forever: the common case of many small looping animations.
void BM_ActionManagerStep(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto* manager = new ActionManager();
    std::vector<Node*> nodes;
    {
        AutoreleasePool pool;
        for (int i = 0; i < count; ++i) {
            Node* node = Node::create();
            node->retain();
            nodes.push_back(node);
            auto* loop = RepeatForever::create(Sequence::create(
                MoveBy::create(0.5f, Vec2(10, 0)), RotateBy::create(0.5f, 90), nullptr));
            manager->addAction(loop, node, false);
        }
    }
    manager->update(1.0f / 60);  // the first steps count no time
    for (auto _ : state) {
        manager->update(1.0f / 60);
    }
    state.SetItemsProcessed(state.iterations() * count);
    manager->release();
    for (Node* node : nodes) node->release();
}
BENCHMARK(BM_ActionManagerStep)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
