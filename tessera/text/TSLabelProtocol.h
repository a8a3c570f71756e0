#pragma once

#include <string>

namespace tessera {

// What every label kind answers to, whatever draws it.
class LabelProtocol {
public:
    virtual ~LabelProtocol() {}
    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

} // namespace tessera
