#pragma once
// A director with a headless view, the scene fixtures on the search path (with the sheets and
// fonts of the scene2d and text fixtures), and loading helpers.

#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSData.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/scenebuilder/TSBNodeLoaderLibrary.h"
#include "tessera/editor-support/scenebuilder/TSBReader.h"
#include "tessera/editor-support/scenebuilder/TSBRelativePositioning.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/host/TSHostAL.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {
namespace testing {

const std::string kTsbFixtures = TESSERA_TEST_FIXTURES;

inline bool sameSize(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }

class ScenebuilderTest : public SceneFrame {
protected:
    void SetUp() override {
        // Sound keyframes play through a device that writes a file, never a sound card; the
        // library reads that setting once, before its first device opens.
        static TempDir audioOutput("tsb-audio");
        static bool audioConfigured = host::al::useWaveWriter(audioOutput.path() + "/device.wav");
        (void)audioConfigured;
        SceneFrame::SetUp();
        FileUtils* files = FileUtils::getInstance();
        _savedPaths = files->getSearchPaths();
        files->setSearchPaths({kTsbFixtures, kTsbFixtures + "/../../scene2d/fixtures",
                               kTsbFixtures + "/../../text/fixtures"});
        scenebuilder::setResolutionScale(1.0f);
    }

    void TearDown() override {
        for (Node* node : _entered) {
            node->onExit();
            node->release();
        }
        _entered.clear();
        scenebuilder::setResolutionScale(1.0f);
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
        SceneFrame::TearDown();
    }

    // A reader on the shared library; kept alive by the test.
    scenebuilder::TSBReader* reader() {
        if (_reader == nullptr) {
            _reader = autoreleased(new scenebuilder::TSBReader(scenebuilder::NodeLoaderLibrary::getInstance()));
        }
        return _reader;
    }

    Node* load(const std::string& name, Ref* owner = nullptr, Size parentSize = Size(64, 48)) {
        return reader()->loadNodeGraphFromFile(name.c_str(), owner, parentSize);
    }

    static std::shared_ptr<Data> bytes(const std::vector<unsigned char>& raw) {
        auto data = std::make_shared<Data>();
        data->copy(raw.data(), static_cast<ssize_t>(raw.size()));
        return data;
    }

    static std::shared_ptr<Data> fixtureData(const std::string& name) {
        return std::make_shared<Data>(FileUtils::getInstance()->loadFileData(kTsbFixtures + "/" + name));
    }

    // Runs `node` as if on the stage: its actions step (they wait, paused, until it enters).
    Node* enter(Node* node) {
        node->retain();
        node->onEnter();
        _entered.push_back(node);
        return node;
    }

    // Advances every running action by `seconds`, in steps of at most 1/60 s (the first
    // step of a fresh action is spent on its start).
    static void advance(float seconds) {
        ActionManager* actions = Director::getInstance()->getActionManager();
        const float step = 1.0f / 60.0f;
        while (seconds > 1e-6f) {
            float dt = seconds < step ? seconds : step;
            actions->update(dt);
            seconds -= dt;
        }
    }

    scenebuilder::TSBReader* _reader = nullptr;
    std::vector<std::string> _savedPaths;
    std::vector<Node*> _entered;
};

} // namespace testing
} // namespace tessera
