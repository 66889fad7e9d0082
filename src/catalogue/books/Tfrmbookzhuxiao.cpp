#include "catalogue/books/Tfrmbookzhuxiao.h"

#include "shared/TDM.h"
#include "catalogue/ItemOperations.h"
#include "shared/Environment.h"
#include "shared/Hourglass.h"
#include "shared/state.h"
#include "shared/ui/DialogKeys.h"
#include "shared/ui/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zorvik {

namespace {
const QString kRemind = QStringLiteral("提醒");

QString bookText(const QString& number, const QString& title)
{
    return QStringLiteral("〖") + number + QStringLiteral("〗，《") + title + QStringLiteral("》");
}

QString notInLibraryText(const ListedItem& it, const QString& status)
{
    return QStringLiteral("所选图书") + bookText(it.number, it.title) + QStringLiteral("为 “") + status
        + QStringLiteral("” 状态，您暂时不能将其注销！");
}
} // namespace

WithdrawalDialog::WithdrawalDialog(QWidget* parent, std::function<void()> refreshList)
    : QDialog(parent), refreshList_(std::move(refreshList))
{
    Edtzxyy = new QLineEdit(this);
    Edtzxyy->setObjectName(QStringLiteral("Edtzxyy"));
    Edtbz = new QLineEdit(this);
    Edtbz->setObjectName(QStringLiteral("Edtbz"));
    Btnok = new QPushButton(QStringLiteral("确定(&O)"), this);
    Btnok->setObjectName(QStringLiteral("Btnok"));
    Btnok->setAutoDefault(false);
    Btnclose = new QPushButton(QStringLiteral("取消(&C)"), this);
    Btnclose->setObjectName(QStringLiteral("Btnclose"));
    Btnclose->setAutoDefault(false);
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* WithdrawalDialog::reasonRow(QWidget* parent, bool blueLabel)
{
    auto* box = new QWidget(parent);
    auto* form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    auto* reason = new QLabel(QStringLiteral("注销原因："), box);
    if (blueLabel)
        reason->setStyleSheet(QStringLiteral("color: blue;"));
    form->addRow(reason, Edtzxyy);
    form->addRow(QStringLiteral("备    注："), Edtbz);
    return box;
}

bool WithdrawalDialog::withdraw(const QVector<ListedItem>& items, bool batch)
{
    if (Edtzxyy->text().trimmed().isEmpty()) {
        info(this, QStringLiteral("请填写注销原因！"), kRemind);
        Edtzxyy->setFocus();
        return false;
    }
    Database& db = DM->FDCon1;
    auto refusal = [&](const ItemCheck& c) {
        const ListedItem& it = items.value(c.index);
        if (c.refusal == ItemRefusal::Missing) {
            if (batch)
                info(this, QStringLiteral("准备注销的图书") + bookText(it.number, it.title)
                               + QStringLiteral("已经不存在了， “\r\r” 可能已经被其它客户端删除或注销了！"),
                     kRemind);
            else
                warn(this, QStringLiteral("准备注销的这条图书记录不存在，可能已经\r\r被其它客户端删除或注销了！"), kRemind);
        } else {
            info(this, notInLibraryText(it, c.status), kRemind);
        }
    };
    try {
        {
            Hourglass wait;
            const ItemCheck check = checkWithdrawable(db, bookTables(), items);
            if (!check.ok()) {
                refusal(check);
                return false;
            }
        }
        const QString question = batch
            ? QStringLiteral("确实要注销表格内的这些图书吗？  (共注销：%1本)\r\r注销后，这些图书将不能再被借阅！").arg(items.size())
            : QStringLiteral("确实要注销图书") + bookText(items[0].number, items[0].title)
                + QStringLiteral("吗？\r\r注销后，该图书将不能再被借阅！");
        if (!ask(this, question))
            return false;
        ItemCheck done;
        {
            Hourglass wait;
            done = withdrawItems(db, bookTables(), items, Edtzxyy->text(), Edtbz->text(), todayText(), CurrentOperator);
        }
        if (!done.ok()) {
            refusal(done);
            return false;
        }
    } catch (const DbError& e) {
        error(this, e.text(), QStringLiteral("出错了"));
        return false;
    }
    if (refreshList_)
        refreshList_();
    if (batch)
        info(this, QStringLiteral("表格内所有图书批量注销成功！"));
    else
        info(this, QStringLiteral("所选图书注销成功！"), kRemind);
    accept();
    return true;
}

void WithdrawalDialog::keyPressEvent(QKeyEvent* e)
{
    if (!handleDialogKey(this, e, true))
        QDialog::keyPressEvent(e);
}

void WithdrawalDialog::done(int r)
{
    if (DM)
        DM->FDQuery9.close();
    QDialog::done(r);
}

Tfrmbookzhuxiao::Tfrmbookzhuxiao(QWidget* parent, std::function<void()> refreshList)
    : WithdrawalDialog(parent, std::move(refreshList))
{
    setObjectName(QStringLiteral("Tfrmbookzhuxiao"));
    setWindowTitle(QStringLiteral("图书注销"));
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(260);
        return l;
    };
    Lbltsbh = label("Lbltsbh");
    Lbltsmc = label("Lbltsmc");
    Lblwriter = label("Lblwriter");
    Lblcbs = label("Lblcbs");
    Lblisbn = label("Lblisbn");
    Lbltszt = label("Lbltszt");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("图书编号："), Lbltsbh);
    form->addRow(QStringLiteral("图书名称："), Lbltsmc);
    form->addRow(QStringLiteral("译 作 者："), Lblwriter);
    form->addRow(QStringLiteral("出 版 社："), Lblcbs);
    form->addRow(QStringLiteral("ISBN 号："), Lblisbn);
    form->addRow(QStringLiteral("图书状态："), Lbltszt);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btnok);
    buttons->addWidget(Btnclose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(reasonRow(this, false));
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
    connect(Btnok, &QPushButton::clicked, this, &Tfrmbookzhuxiao::BtnokClick);
}

void Tfrmbookzhuxiao::BtnokClick()
{
    ListedItem it;
    it.number = Lbltsbh->text();
    it.title = Lbltsmc->text();
    it.status = Lbltszt->text();
    withdraw({it}, false);
}

Tfrmbookzhuxiao_bookinfo::Tfrmbookzhuxiao_bookinfo(QWidget* parent, std::function<void()> refreshList)
    : WithdrawalDialog(parent, std::move(refreshList))
{
    setObjectName(QStringLiteral("Tfrmbookzhuxiao_bookinfo"));
    setWindowTitle(QStringLiteral("准备要注销的图书 "));
    LV1 = new QTreeWidget(this);
    LV1->setObjectName(QStringLiteral("LV1"));
    LV1->setRootIsDecorated(false);
    LV1->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV1->setHeaderLabels({QStringLiteral("图书编号"), QStringLiteral("图书名称"), QStringLiteral("ISBN号"),
                          QStringLiteral("译作者"), QStringLiteral("出版社"), QStringLiteral("图书状态")});
    const int widths[] = {86, 140, 96, 90, 116, 60};
    for (int i = 0; i < 6; ++i)
        LV1->setColumnWidth(i, widths[i]);
    LV1->setStyleSheet(QStringLiteral("QTreeWidget::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btnok);
    buttons->addWidget(Btnclose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LV1, 1);
    layout->addWidget(reasonRow(this, true));
    layout->addLayout(buttons);
    setFixedSize(640, 420);
    connect(Btnok, &QPushButton::clicked, this, &Tfrmbookzhuxiao_bookinfo::BtnokClick);
}

void Tfrmbookzhuxiao_bookinfo::addBook(const QString& tsbh, const QString& tsmc, const QString& isbn,
                                       const QString& yzz, const QString& cbs, const QString& zt)
{
    auto* item = new QTreeWidgetItem(LV1, {tsbh, tsmc, isbn, yzz, cbs, zt});
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    item->setTextAlignment(2, Qt::AlignCenter);
}

void Tfrmbookzhuxiao_bookinfo::BtnokClick()
{
    if (LV1->topLevelItemCount() == 0) {
        info(this, QStringLiteral("表格内没有可供注销的图书！"), QStringLiteral("提醒"));
        return;
    }
    QVector<ListedItem> items;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = LV1->topLevelItem(i);
        ListedItem it;
        it.number = row->text(0);
        it.title = row->text(1);
        it.status = row->text(5);
        items << it;
    }
    withdraw(items, true);
}

} // namespace zorvik
