#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zorvik {

// 数据恢复: replaces the database by a chosen backup and ends the program.
class Tfrmdatarestore : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmdatarestore(QWidget* parent = nullptr);

    QLineEdit* RestorePathEdt;
    QToolButton* PathSearchBtn;
    QPushButton* BackBtn;
    QPushButton* CancelBtn;
    QProgressBar* ProgressBar1;

    // How the program ends after a restore; tests replace it. An empty
    // function restores the default, which leaves every event loop at once
    // (no exit question, no exit backup).
    static void setQuitHook(std::function<void()> hook);

public slots:
    void FormShow();
    void PathSearchBtnClick();
    void BackBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void finish(int exitCode);
};

} // namespace zorvik
