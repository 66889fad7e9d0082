#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableView;

namespace zorvik {

class QueryModel;

// "添加或删除操作员".
class Tfrmsetquanxian_add : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmsetquanxian_add(QWidget* parent = nullptr);

    QLineEdit* UserEdt;
    QLineEdit* PassEdt;
    QTableView* DBGrid1;
    QPushButton* AddBtn;
    QPushButton* DeleteBtn;
    QPushButton* CancelBtn;
    QueryModel* list() const { return list_; }

public slots:
    void AddBtnClick();
    void DeleteBtnClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void openList();
    // Reloads the list; a database error is shown, not thrown out of the handler.
    void refreshList();
    QueryModel* list_;
};

} // namespace zorvik
