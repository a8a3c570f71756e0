#pragma once
// What the manifest-driven updater reports: one custom event per step, named after the
// updater, built on the stack and dispatched at once (listeners must not keep it).

#include <string>

#include "tessera/events/TSEventCustom.h"

namespace tessera {
namespace extension {

class AssetsManagerEx;

class EventAssetsManagerEx : public EventCustom {
public:
    enum EventCode {
        LOCAL_MANIFEST_MISSING = 0,
        MANIFEST_FETCH_ERROR = 1,
        MANIFEST_PARSE_ERROR = 2,
        NEW_VERSION = 3,
        NO_UPDATE_NEEDED = 4,
        PROGRESS = 5,
        ASSET_DONE = 6,
        ASSET_ERROR = 7,
        UPDATE_DONE = 8,
        UPDATE_INCOMPLETE = 9,
        UNZIP_ERROR = 10,
    };

    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, int code, float percent = 0,
                         float percentByFile = 0, const std::string& assetId = "", const std::string& message = "",
                         int curleCode = 0, int curlmCode = 0);
    ~EventAssetsManagerEx() override = default;

    int getEventCode() const { return _code; }
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
    std::string getAssetId() const { return _assetId; }
    std::string getMessage() const { return _message; }
    int getCURLECode() const { return _curleCode; }
    int getCURLMCode() const { return _curlmCode; }
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }

private:
    int _code;
    AssetsManagerEx* _manager;  // not retained
    std::string _message;
    std::string _assetId;
    int _curleCode;
    int _curlmCode;
    float _percent;
    float _percentByFile;
};

} // namespace extension
} // namespace tessera
