#pragma once

namespace zorvik {

class DataGrid;

// The reader grid of every reader list: deposit as money, the footer with
// "合计：", the row count and the sums of deposit and the three loan counters,
// and rows of readers not "正常" in red.
void setUpReaderGrid(DataGrid* grid);

} // namespace zorvik
