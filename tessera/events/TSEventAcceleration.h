#pragma once
#include "tessera/events/TSEvent.h"

namespace tessera {

// One accelerometer sample, in g, with the device's timestamp in seconds.
class Acceleration : public Ref {
public:
    Acceleration() : x(0), y(0), z(0), timestamp(0) {}

    double x;
    double y;
    double z;
    double timestamp;
};

// Carries its own copy of the sample; listeners get the address of that copy.
class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acc);

    Acceleration* getAcceleration() { return &_acc; }

private:
    Acceleration _acc;
};

} // namespace tessera
