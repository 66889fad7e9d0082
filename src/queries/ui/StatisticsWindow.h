#pragma once

#include <QDialog>
#include <QString>

class QDateEdit;
class QHBoxLayout;
class QPushButton;
class QRadioButton;

namespace zorvik {

class DataGrid;

// What the ranking and category statistics windows share: the choice between
// a date range (Rad1) and all time (Rad2), the two dates, the buttons, and a
// read-only grid over the data module's FDQuery1 that is closed with the window.
class StatisticsWindow : public QDialog {
    Q_OBJECT
public:
    QRadioButton* Rad1;
    QRadioButton* Rad2;
    QDateEdit* LentDT1;
    QDateEdit* LentDT2;
    QPushButton* BtnSearch;
    QPushButton* BtnExport;
    QPushButton* BtnPrint;
    QPushButton* BtnClose;
    DataGrid* DBGridEh1;

    virtual void BtnSearchClick() = 0;
    virtual void BtnExportClick() = 0;
    virtual void BtnPrintClick() = 0;
    void BtnCloseClick() { close(); }

    ~StatisticsWindow() override;

protected:
    StatisticsWindow(QWidget* parent, const QString& name, const QString& caption, const QString& rangeText,
                     const QString& allTimeText, const QString& exportText);

    // The row beside the all-time button, where a window adds its own controls.
    QHBoxLayout* extraRow() const { return extraRow_; }
    // Rad2 and the dates of the last thirty days, as at opening.
    void presetAllTime();
    bool rangeChosen() const;
    QString fromText() const;
    QString toText() const;
    // How the shared query shows the window's fields; applied at each count,
    // as other windows set the same query their way.
    void setFieldFormats(const QStringList& money, const QStringList& percent = {});
    // Shows the statement's rows, "id" being their place.
    void showRows(const QString& sql);
    // The scratch table the grid shows; dropped with the window.
    void setScratchTable(const QString& table, bool closesScratchQuery);

    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;
    virtual void FormShow() = 0;

private:
    void release();
    QHBoxLayout* extraRow_;
    QString scratchTable_;
    QStringList money_, percent_;
    bool closesScratchQuery_ = false;
    bool released_ = false;
};

} // namespace zorvik
