#pragma once

#include "shared/import/ExcelImport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zorvik {

// The spreadsheet import window of every member: choose a file, see its row
// count, open the member's template, import. After a successful import the
// owner list's show routine runs.
class ExcelImportDialog : public QDialog, private ImportObserver {
    Q_OBJECT
public:
    ExcelImportDialog(QWidget* parent, const ImportMember& member, std::function<void()> listShow);

    QLineEdit* Edtexcelpath = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QLabel* Lblhint_1 = nullptr;
    QLabel* Lblcount = nullptr;
    QLabel* Lblhint = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Btnok = nullptr;
    QPushButton* BtnOpen = nullptr;
    QPushButton* Btnexit = nullptr;

    bool busy() const { return busy_; }

    // Called during an import after every row (tests look at the window
    // mid-import through it).
    void setRowHook(std::function<void()> hook) { rowHook_ = std::move(hook); }

public slots:
    void FormShow();
    void BitBtn1Click();
    void BtnOpenClick();
    void BtnokClick();
    void BtnexitClick();

    void reject() override; // refused while an import runs

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void stage(Stage s, int rows) override;
    void progress(int done) override;
    void tick() override;
    void keepResponsive(bool force);
    void setBusy(bool on);
    void resetProgress();

    const ImportMember& member_;
    std::function<void()> listShow_;
    std::function<void()> rowHook_;
    QElapsedTimer sinceEvents_;
    bool busy_ = false;
};

} // namespace zorvik
