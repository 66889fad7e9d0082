#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zorvik {

struct CatalogueKind;
struct ListedItem;

// Shared by the single and the batch withdrawal: Enter moves on, Esc closes,
// the scratch query is closed with the dialog.
class WithdrawalDialog : public QDialog {
    Q_OBJECT
public:
    WithdrawalDialog(const CatalogueKind& kind, QWidget* parent, std::function<void()> refreshList);

    QLineEdit* Edtzxyy = nullptr;
    QLineEdit* Edtbz = nullptr;
    QPushButton* Btnok = nullptr;
    QPushButton* Btnclose = nullptr;

protected:
    // Withdraws the items after the checks and the question; true when done.
    bool withdraw(const QVector<ListedItem>& items, bool batch);
    QWidget* reasonRow(QWidget* parent, bool blueLabel);
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

    const CatalogueKind& kind_;
    std::function<void()> refreshList_;
};

// Withdrawal of the current item. The six labels show number, title, author,
// publisher, ISBN or ISSN and the status as listed.
class SingleWithdrawalDialog : public WithdrawalDialog {
    Q_OBJECT
public:
    SingleWithdrawalDialog(const CatalogueKind& kind, QWidget* parent, std::function<void()> refreshList);

    // The listed row: its id and the six values in the labels' order.
    void setItem(qint64 id, const QStringList& values);
    QLabel* label(int i) const { return labels_.value(i); }

public slots:
    void BtnokClick();

private:
    QList<QLabel*> labels_;
    qint64 id_ = 0;
};

// Withdrawal of the selected items, all or none.
class BatchWithdrawalDialog : public WithdrawalDialog {
    Q_OBJECT
public:
    BatchWithdrawalDialog(const CatalogueKind& kind, QWidget* parent, std::function<void()> refreshList);

    QTreeWidget* LV1;
    // One line: number, title, ISBN or ISSN, author, publisher, status.
    void addItem(qint64 id, const QStringList& infoOrder);

public slots:
    void BtnokClick();
};

} // namespace zorvik
