/*
 * Declares a component whose attributes live in two stores, one filled by the setters and one by
 * parse, with getters that consult both.
 */
#pragma once
#include <rapidjson/document.h>
#include <string>

#include "tessera/core/TSValue.h"
#include "tessera/scene2d/TSComponent.h"

namespace studio {

// Key/value attributes of a game object: values set in code hide those of its JSON file.
class ComAttribute : public tessera::Component {
public:
    static ComAttribute* create();
    static tessera::Ref* createInstance();

    bool init() override;
    bool serialize(void* data) override;

    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.f) const;
    bool getBool(const std::string& key, bool def = false) const;
    std::string getString(const std::string& key, const std::string& def = "") const;
    bool parse(const std::string& jsonFile);

protected:
    // Protected, so outside code goes through create, which runs init and autoreleases the object.
    ComAttribute();

private:
    bool documentHas(const std::string& key) const;

    tessera::ValueMap _dict;
    // Replaced by each parse, while values set in code stay in _dict.
    rapidjson::Document _doc;
};

} // namespace studio
