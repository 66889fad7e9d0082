#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zorvik {

// "修改操作员口令": the logged-in operator changes the own password.
class Tfrmsetquanxian_edit : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsetquanxian_edit(QWidget* parent = nullptr);

    QLineEdit* EdtName;
    QLineEdit* Edtoldpass;
    QLineEdit* Edtnewpass1;
    QLineEdit* Edtnewpass2;
    QPushButton* BtnOk;
    QPushButton* BitBtn2;

public slots:
    void BtnOkClick();
};

} // namespace zorvik
