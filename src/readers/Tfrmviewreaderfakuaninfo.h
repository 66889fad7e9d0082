#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace zorvik {

class DataGrid;

// "当前读者罚款历史记录": every fine of the reader in HandoverKey, newest
// first, with the totals per payment way, as they stood at opening.
class Tfrmviewreaderfakuaninfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmviewreaderfakuaninfo(QWidget* parent = nullptr);

    DataGrid* DBGridEh1;
    QLabel* Lblysfk;
    QLabel* Lblxjzf;
    QLabel* Lblyjzf;
    QLabel* Lblzsws;
    QPushButton* BtnExport;
    QPushButton* BtnPrint;
    QPushButton* BtnClose;

    void FormShow();
    void BtnExportClick();
    void BtnPrintClick();
    void BtnCloseClick() { close(); }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// The reader list's "罚款记录": HandoverKey := dzbh, the window shown modally.
void openReaderFines(QWidget* parent, const QString& dzbh);

} // namespace zorvik
