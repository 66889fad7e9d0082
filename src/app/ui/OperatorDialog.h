#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvik {

// The layout and the password check shared by the login and the change of
// operator: a picture band, the operator list, the password and a hint.
class OperatorDialog : public QDialog {
    Q_OBJECT
public:
    OperatorDialog(const QString& caption, const QString& okText, QWidget* parent);

    QComboBox* UserCmb;
    QLineEdit* PasswordEdt;
    QLabel* LblHint;
    QPushButton* SureBtn;
    QPushButton* BitBtn1;

    bool loginAccepted() const { return accepted_; }

public slots:
    void SureBtnClick();
    virtual void BitBtn1Click();

protected:
    // Fills the operator list from pass in id order and selects the first.
    void fillOperators();
    // Runs once, when the dialog is first shown.
    virtual void FormShow();
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    bool accepted_ = false;
    bool waiting_ = false;
};

} // namespace zorvik
