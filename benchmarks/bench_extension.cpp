// Extension controls and the table view: one frame of a table view of 10,000 cells flung
// through its rows (the visible pass, recycling and the visit), against 100 cells; the
// binary search of an offset against a linear scan of the cell positions; and
// sendActionsForControlEvents(257) with Lua handlers on both bits against native
// target-action pairs.

#include <benchmark/benchmark.h>
extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

#include <cmath>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/extension/TSControl.h"
#include "tessera/extension/TSTableView.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/extension/TSLuaExtensionManual.h"

namespace {

using namespace tessera;
using extension::TableView;
using extension::TableViewCell;

constexpr float kTableBenchRow = 30;

// Rows of 200 x 30, each a cell with one coloured layer, recycled through dequeueCell.
class TableBenchSource : public extension::TableViewDataSource {
public:
    explicit TableBenchSource(ssize_t rows) : _rows(rows) {}
    Size tableCellSizeForIndex(TableView*, ssize_t) override { return Size(200, kTableBenchRow); }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        TableViewCell* cell = table->dequeueCell();
        if (cell == nullptr) {
            cell = TableViewCell::create();
            cell->addChild(LayerColor::create(Color4B(0, 0, 0, 255), 200, kTableBenchRow - 2), 0, 1);
        }
        cell->getChildByTag(1)->setColor(Color3B(static_cast<uint8_t>(idx * 7), 120, 200));
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return _rows; }

private:
    ssize_t _rows;
};

GLViewImpl* tableBenchView(benchmark::State& st) {
    GLViewImpl* view = GLViewImpl::createWithRect("bench extension", Rect(0, 0, 480, 320));
    if (view == nullptr) {
        st.SkipWithError("no headless GL context");
        return nullptr;
    }
    view->retain();  // given back when the director purges
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
    Director::getInstance()->setOpenGLView(view);
    return view;
}

void tableBenchEnd() {
    Director* director = Director::getInstance();
    director->end();
    director->mainLoop();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// One frame while the rows fly past at 1,500 points a second: the offset moves by 25,
// the visible pass places and recycles cells, the scene is visited and drawn.
void BM_TableViewFlingFrame(benchmark::State& st) {
    if (tableBenchView(st) == nullptr) return;
    Director* director = Director::getInstance();
    TableBenchSource source(st.range(0));
    TableView* table = TableView::create(&source, Size(200, 300));
    table->setDirection(extension::ScrollView::Direction::VERTICAL);
    table->reloadData();
    Scene* scene = Scene::create();
    scene->addChild(table);
    director->runWithScene(scene);
    director->mainLoop();

    Renderer* renderer = director->getRenderer();
    const float lowest = table->minContainerOffset().y;
    float y = lowest;
    for (auto _ : st) {
        y += 25;
        if (y > 0) y = lowest;  // past the first row: fling again from the last
        table->setContentOffset(Vec2(0, y));
        Camera::setVisitingCamera(scene->getDefaultCamera());
        scene->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        Camera::setVisitingCamera(nullptr);
    }
    glFinish();
    st.counters["cells_used"] = static_cast<double>(table->getCellsUsed().size());
    tableBenchEnd();
}
BENCHMARK(BM_TableViewFlingFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Which cell an offset falls in: the table's binary search over its cell positions.
void BM_TableViewIndexFromOffset(benchmark::State& st) {
    TableBenchSource source(st.range(0));
    TableView* table = TableView::create(&source, Size(200, 300));
    table->retain();
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->reloadData();
    const float height = kTableBenchRow * static_cast<float>(st.range(0));
    float y = 0;
    ssize_t sum = 0;
    for (auto _ : st) {
        y = std::fmod(y + 977.0f, height);
        sum += table->indexFromOffset(Vec2(0, height - y));
    }
    benchmark::DoNotOptimize(sum);
    table->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_TableViewIndexFromOffset)->Arg(100)->Arg(10000);

// The same question answered by walking the cell positions from the start.
void BM_CellPositionsLinearScan(benchmark::State& st) {
    TableBenchSource source(st.range(0));
    TableView* table = TableView::create(&source, Size(200, 300));
    table->retain();
    table->reloadData();
    const std::vector<float>& positions = table->getCellsPositions();
    const float height = kTableBenchRow * static_cast<float>(st.range(0));
    float y = 0;
    ssize_t sum = 0;
    for (auto _ : st) {
        y = std::fmod(y + 977.0f, height);
        ssize_t found = -1;
        for (size_t i = 0; i + 1 < positions.size(); ++i) {
            if (positions[i] <= y && y < positions[i + 1]) {
                found = static_cast<ssize_t>(i);
                break;
            }
        }
        sum += found;
    }
    benchmark::DoNotOptimize(sum);
    table->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_CellPositionsLinearScan)->Arg(100)->Arg(10000);

// A target with two member actions, as a native game registers them.
class ControlBenchTarget : public Ref {
public:
    void touched(Ref*, int event) { total += event; }
    void changed(Ref*, int event) { total += event; }
    long total = 0;
};

// sendActionsForControlEvents(257): touch down and value changed, a native pair on each.
void BM_ControlEventsNative(benchmark::State& st) {
    extension::Control* control = extension::Control::create();
    control->retain();
    ControlBenchTarget target;
    control->addTargetForControlEvents(&target, tscontrol_selector(ControlBenchTarget::touched), 1);
    control->addTargetForControlEvents(&target, tscontrol_selector(ControlBenchTarget::changed), 256);
    for (auto _ : st) control->sendActionsForControlEvents(257);
    benchmark::DoNotOptimize(target.total);
    control->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ControlEventsNative);

// The same with a Lua function registered on each bit (one script event per set bit).
void BM_ControlEventsLua(benchmark::State& st) {
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    // The launch opens the extension module; a bare engine has only the core ones.
    tessera::open_extension_bindings(L);
    lua_settop(L, 0);
    const char* setup =
        "total = 0\n"
        "control = ts.Control:create()\n"
        "control:retain()\n"
        "control:registerControlEventHandler(function(sender, mask) total = total + mask end, 1)\n"
        "control:registerControlEventHandler(function(sender, mask) total = total + mask end, 256)\n";
    if (luaL_dostring(L, setup) != 0) {
        st.SkipWithError(lua_tostring(L, -1));
    } else {
        lua_getglobal(L, "control");
        auto* control = static_cast<extension::Control*>(tolua_tousertype(L, -1, nullptr));
        lua_settop(L, 0);
        for (auto _ : st) control->sendActionsForControlEvents(257);
        luaL_dostring(L, "control:release() control = nil");
    }
    lua_settop(L, 0);
    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptEngineManager::getInstance()->removeScriptEngine();
}
BENCHMARK(BM_ControlEventsLua);

} // namespace
