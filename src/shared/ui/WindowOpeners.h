#pragma once
// A window that opens a window of a folder above its own (the reader
// deposit window opening the deposit browse, the book list opening the loan
// browse) does so by name through this registry, which the program fills at
// start beside the main window's tasks; the lower folder never includes the
// higher one.

#include <QString>
#include <functional>

class QWidget;

namespace zorvik {

// The key is what the opened window is limited to (a reader number), empty
// when it takes none.
using WindowOpener = std::function<void(QWidget* parent, const QString& key)>;

// What a task or window with nothing installed behind it says.
inline QString notInstalledText() { return QStringLiteral("该功能尚未安装。"); }

void registerOpener(const QString& name, WindowOpener opener);
// Opens the named window; where nothing is registered under the name it says
// that the function is not installed and returns false.
bool openWindow(const QString& name, QWidget* parent, const QString& key = QString());

// The names the program registers.
namespace opener {
inline const QString depositBrowseForReader = QStringLiteral("depositBrowseForReader");
inline const QString bookLoanBrowse = QStringLiteral("bookLoanBrowse");
inline const QString qikanLoanBrowse = QStringLiteral("qikanLoanBrowse");
} // namespace opener

} // namespace zorvik
