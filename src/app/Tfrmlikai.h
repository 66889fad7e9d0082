#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvik {

// The lock screen. Only the current operator's password unlocks it; every
// other way of closing it ends the program.
class Tfrmlikai : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlikai(QWidget* parent = nullptr);

    QLineEdit* EdtUserName;
    QLineEdit* EdtPass;
    QLabel* LblHint;
    QPushButton* SureBtn;
    QPushButton* CloseBtn;

    bool unlocked() const { return unlocked_; }
    void done(int r) override;

public slots:
    void SureBtnClick();
    void CloseBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void FormShow();
    bool unlocked_ = false;
    bool ending_ = false;
};

} // namespace zorvik
