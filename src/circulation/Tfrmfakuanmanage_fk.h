#pragma once

#include <QDialog>
#include <QVariantMap>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zorvik {

// "罚款": collects one deferred fine of the ledger, from the deposit or in cash.
class Tfrmfakuanmanage_fk : public QDialog {
    Q_OBJECT
public:
    // row: the ledger's row (every fakuan column and the reader's four).
    explicit Tfrmfakuanmanage_fk(const QVariantMap& row, QWidget* parent = nullptr);

    // The values the fine got, for the ledger's row; empty until collected.
    QVariantMap collected() const { return collected_; }

    QLabel *Lblreaderid, *Lbldzxm, *Lbldzxb, *Lbldzlb, *Lbldzbm, *Lblsyyj, *Lblzlid, *Lblzlmc, *Lblisbn, *Lblzllb,
        *Lblprice, *Lbljcrq, *Lblyhrq, *Lblshrq, *Lblfkyy, *Lblysfj;
    QLineEdit* Edtssfj;
    QComboBox* Cmbzffs;
    QPushButton* BtnSure;
    QPushButton* BtnExit;

public slots:
    void BtnSureClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool wayBoxKey(QKeyEvent* e);

    qint64 id_ = 0;
    qint64 dueCents_ = 0;
    QVariantMap collected_;
    QString typedIntoWay_;
};

} // namespace zorvik
