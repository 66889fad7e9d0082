#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace zorvik {

struct ListedItem;

// Shared by the single and the batch withdrawal: Enter moves on, Esc closes,
// the scratch query is closed with the dialog.
class WithdrawalDialog : public QDialog {
    Q_OBJECT
public:
    explicit WithdrawalDialog(QWidget* parent, std::function<void()> refreshList);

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

    std::function<void()> refreshList_;
};

// Withdrawal of the current book.
class Tfrmbookzhuxiao : public WithdrawalDialog {
    Q_OBJECT
public:
    explicit Tfrmbookzhuxiao(QWidget* parent = nullptr, std::function<void()> refreshList = {});

    QLabel* Lbltsbh;
    QLabel* Lbltsmc;
    QLabel* Lblwriter;
    QLabel* Lblcbs;
    QLabel* Lblisbn;
    QLabel* Lbltszt;

public slots:
    void BtnokClick();
};

// Withdrawal of the selected books, all or none.
class Tfrmbookzhuxiao_bookinfo : public WithdrawalDialog {
    Q_OBJECT
public:
    explicit Tfrmbookzhuxiao_bookinfo(QWidget* parent = nullptr, std::function<void()> refreshList = {});

    QTreeWidget* LV1;
    void addBook(const QString& tsbh, const QString& tsmc, const QString& isbn, const QString& yzz, const QString& cbs,
                 const QString& zt);

public slots:
    void BtnokClick();
};

} // namespace zorvik
