#pragma once

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zorvik {

// 数据备份: backs the database up into a chosen folder as the day's file.
class Tfrmdatabackup : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmdatabackup(QWidget* parent = nullptr);

    QLineEdit* BackPathEdt;
    QToolButton* PathSearchBtn;
    QPushButton* BackBtn;
    QPushButton* CancelBtn;
    QProgressBar* ProgressBar1;

public slots:
    void FormShow();
    void PathSearchBtnClick();
    void BackBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace zorvik
