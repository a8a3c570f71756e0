#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSNode.h"

using namespace tessera;

namespace {

// A root with 100 groups of 99 leaves: 10,000 nodes below the root. Every node has a
// size, an anchor, a rotation and a scale, so a recomputed matrix costs its full price.
struct Tree {
    Node* root = nullptr;
    std::vector<Node*> nodes;  // every node below the root

    Tree() {
        AutoreleasePool pool;
        root = Node::create();
        root->retain();
        for (int g = 0; g < 100; ++g) {
            Node* group = makeNode(g);
            root->addChild(group, g % 3 - 1);
            nodes.push_back(group);
            for (int i = 0; i < 99; ++i) {
                Node* leaf = makeNode(i);
                group->addChild(leaf, i % 5 - 2);
                nodes.push_back(leaf);
            }
        }
    }
    ~Tree() { root->release(); }

    static Node* makeNode(int i) {
        Node* node = Node::create();
        node->setContentSize(Size(32, 32));
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setPosition(static_cast<float>(i % 17), static_cast<float>(i % 13));
        node->setRotation(static_cast<float>(i % 360));
        node->setScale(1.25f);
        return node;
    }
};

// One frame: `moved` nodes chosen at random since the last frame, then the visit.
void visitWithMoved(benchmark::State& state) {
    Tree tree;
    Renderer* renderer = Director::getInstance()->getRenderer();
    const size_t moved = static_cast<size_t>(state.range(0));
    std::mt19937 random(1234);
    std::uniform_int_distribution<size_t> pick(0, tree.nodes.size() - 1);
    tree.root->visit(renderer, Mat4::IDENTITY, 0);  // settle every cache once

    float offset = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        offset += 1.0f;
        for (size_t i = 0; i < moved; ++i) {
            Node* node = tree.nodes[pick(random)];
            node->setPosition(offset, node->getPositionY());
        }
        state.ResumeTiming();
        tree.root->visit(renderer, Mat4::IDENTITY, 0);
        benchmark::ClobberMemory();
    }
    state.counters["nodes"] = static_cast<double>(tree.nodes.size());
}

// 0: nothing moved; 100: 1% of the nodes; 10000: as many moves as nodes.
BENCHMARK(visitWithMoved)->Name("BM_NodeVisit10k/moved")->Arg(0)->Arg(100)->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
