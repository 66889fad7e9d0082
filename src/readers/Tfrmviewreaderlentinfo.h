#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace zorvik {

class DataGrid;
struct ReaderLoanKind;

// "查询当前读者借阅情况": the open book and periodical loans of the reader in
// HandoverKey, on two pages, as they stood at opening.
class Tfrmviewreaderlentinfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmviewreaderlentinfo(QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    DataGrid* DBGridEh1; // books
    DataGrid* DBGridEh2; // periodicals
    QLabel* Lblwhbook_count;
    QLabel* Lblwhbook_price;
    QLabel* Lblwhqikan_count;
    QLabel* Lblwhqikan_price;
    QPushButton* BtnExportBook;
    QPushButton* BtnPrintBook;
    QPushButton* BtnClose;
    QPushButton* BtnExportQikan;
    QPushButton* BtnPrintQikan;
    QPushButton* BitBtn3;

    void FormShow();
    void BtnExportBookClick();
    void BtnExportQikanClick();
    void BtnPrintBookClick();
    void BtnPrintQikanClick();
    void BtnCloseClick() { close(); }
    void BitBtn3Click() { close(); }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Page;
    void makePage(const Page& page, DataGrid** grid, QLabel** count, QLabel** price, QPushButton** exportButton,
                      QPushButton** printButton, QPushButton** closeButton);
    void openPage(const ReaderLoanKind& kind, DataGrid* grid, QLabel* count, QLabel* price);
    void printPage(DataGrid* grid, const QString& templateName, const QString& emptyMessage, const QString& title);
};

// The reader list's "查询借书": HandoverKey := dzbh, the window on page 0
// (books) or 1 (periodicals), shown modally.
void openReaderLoans(QWidget* parent, const QString& dzbh, int page);

} // namespace zorvik
