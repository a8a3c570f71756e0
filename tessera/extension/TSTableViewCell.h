#pragma once
// One row of a table view; its index says which row it shows now.

#include <cstddef>

#include "tessera/scene2d/TSNode.h"

namespace tessera {
namespace extension {

class TableViewCell : public Node {
public:
    static TableViewCell* create();

    TableViewCell() = default;
    ssize_t getIdx() const { return _idx; }
    void setIdx(ssize_t idx) { _idx = idx; }
    // Back to the invalid index -1.
    void reset() { _idx = -1; }

private:
    ssize_t _idx = -1;
};

} // namespace extension
} // namespace tessera
