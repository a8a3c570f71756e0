#pragma once
// Gives the director a window size and projection; the GL view that normally
// provides the size is not part of the tests that use this.

#include "tessera/director/TSDirector.h"

namespace tessera {
namespace testing {

struct DirectorWindow : Director {
    static void set(const Size& size, Projection projection) {
        Size Director::*win = &DirectorWindow::_winSizeInPoints;
        Director* director = Director::getInstance();
        director->*win = size;
        director->setProjection(projection);
    }
};

} // namespace testing
} // namespace tessera
