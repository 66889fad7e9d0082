/*
 * Declares the dialog for clearing data, whose bars and buttons come in pairs: those ending in 1
 * belong to the tab for history by date, those ending in 2 to the tab for base tables.
 */
#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QDateEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace zorvik {

// 数据清除: deletes history rows by date and empties base tables.
class Tfrmdataclearall : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmdataclearall(QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QDateEdit* DTStart;
    QDateEdit* DTEnd;
    QList<QCheckBox*> HistoryBoxes; // Chk_ghts .. Chk_chongzhi
    QList<QCheckBox*> BaseBoxes;    // Chk_book .. Chk_dept
    QProgressBar* ProgressBar1;
    QProgressBar* ProgressBar2;
    QPushButton* BtnSelect1;
    QPushButton* BtnSure1;
    QPushButton* BtnExit1;
    QPushButton* BtnSelect2;
    QPushButton* BtnSure2;
    QPushButton* BtnExit2;

public slots:
    // Called by showEvent for shows the program itself makes.
    void FormShow();
    void BtnSelect1Click();
    void BtnSelect2Click();
    void BtnSure1Click();
    void BtnSure2Click();

protected:
    void showEvent(QShowEvent* event) override;
    // Overridden to close a shared query before the dialog ends.
    void done(int result) override;
};

} // namespace zorvik
