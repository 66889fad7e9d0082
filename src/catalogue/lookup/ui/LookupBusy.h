#pragma once

#include <QObject>
#include <QPointer>
#include <QList>

class QAbstractButton;
class QWidget;

namespace zorvik {

// For its lifetime the window's buttons are disabled, its fields take no
// input and its close and Esc do nothing, so that it is neither saved
// half-filled nor freed under a request, and nothing typed meanwhile is
// overwritten by the answer.
class LookupBusy : public QObject {
public:
    explicit LookupBusy(QWidget* window);
    ~LookupBusy() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QPointer<QWidget> window_;
    QList<QPointer<QWidget>> disabled_; // buttons and lists to choose from
    QList<QPointer<QWidget>> readOnly_; // text fields
};

} // namespace zorvik
