#pragma once

#include <QPointer>
#include <QString>
#include <functional>

class QObject;
class QProgressDialog;
class QWidget;

namespace zorvik {

// What a progress display was told; tests receive it through the hook.
struct ProgressRecord {
    QString title;
    QString label;
    qint64 done = 0;
    qint64 total = 0; // 0 when not known
};

// Long work of a window (printing, PDF files, exports): a progress dialog with
// 取消 that appears once the work looks like lasting over half a second, and lets
// the window repaint meanwhile. Until the dialog shows, the operator's input
// waits, so the work is never started a second time over itself.
class WorkProgress {
public:
    WorkProgress(QWidget* parent, const QString& title, const QString& label);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // Reports done of total (total <= 0: not known) and lets events through.
    // False once the operator has cancelled.
    bool update(qint64 done, qint64 total);
    bool cancelled() const { return cancelled_; }
    // True for the dialog and what it holds: what may still take the
    // operator's input while the rest of the program drops it.
    bool takesInput(QObject* receiver) const;

private:
    QWidget* parent_;
    QString title_;
    QString label_;
    QPointer<QProgressDialog> dialog_;
    bool cancelled_ = false;
};

// Installs a hook that sees every progress report instead of a dialog
// (tests); it returns false to cancel. An empty hook restores the dialogs.
using ProgressHook = std::function<bool(const ProgressRecord&)>;
void setProgressHook(ProgressHook hook);

// Lets the windows repaint what a dialog that just closed covered, before
// long work starts.
void repaintAfterDialog(QWidget* window);

} // namespace zorvik
