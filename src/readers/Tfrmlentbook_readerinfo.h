#pragma once

#include "readers/ReaderChoice.h"

#include <QDialog>

class QTreeWidget;

namespace zorvik {

// "读者选择 (按Esc键退出)": the readers whose number or initials equal
// HandoverKey; Enter or a double click writes the selected one into the
// caller whose ReaderPickFor flag is set (ReaderPanel.h), Esc leaves.
class Tfrmlentbook_readerinfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlentbook_readerinfo(QWidget* parent = nullptr);
    QTreeWidget* LV1;

    void FormShow();
    void LV1DblClick();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QVector<ChosenReader> readers_;
};

} // namespace zorvik
