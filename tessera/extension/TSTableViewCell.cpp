/*
 * Makes cells that the autorelease pool owns, or answers null when a cell's init fails.
 */
#include "tessera/extension/TSTableViewCell.h"

namespace tessera {
namespace extension {

TableViewCell* TableViewCell::create() {
    auto* cell = new TableViewCell();
    if (cell->init()) {
        cell->autorelease();
        return cell;
    }
    delete cell;
    return nullptr;
}

} // namespace extension
} // namespace tessera
