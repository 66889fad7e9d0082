#pragma once

class QWidget;

namespace zorvik {

// 数据压缩和修复, run by the main window after its right check on
// data_compress: asks, compacts the database in place and reports.
void runCompactionTask(QWidget* mainWindow);

} // namespace zorvik
