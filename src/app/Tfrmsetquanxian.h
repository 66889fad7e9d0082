#pragma once

#include <QDialog>
#include <QSet>

class QPushButton;
class QTableView;
class QTreeWidget;

namespace zorvik {

class QueryModel;

// "操作员及权限设置": the rights of each operator in a cascading check tree
// built from the one rights catalogue.
class Tfrmsetquanxian : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsetquanxian(QWidget* parent = nullptr);

    QTableView* DBGrid1;
    QTreeWidget* RzCheckTree;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QueryModel* list() const { return list_; }

    // The tree's ticked right columns, and ticking them.
    QSet<QString> checkedRights() const;
    void setCheckedRights(const QSet<QString>& rights);

public slots:
    void DBGrid1CellClick();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString currentName() const;
    void loadTree();
    QueryModel* list_;
};

} // namespace zorvik
