#pragma once

#include "readers/ReaderAccounts.h"
#include "readers/ui/ReaderPanel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace zorvik {

class IcCardReader;

// The frame of the four account windows (deposit, status, number change,
// card return): the reader panel with the search and clear buttons, the
// window's own inputs, "确定(&S)" and "关闭(&X)". It registers as the
// choosers' caller, looks readers up on Enter or F8, previews the keys
// (Enter moves on, Esc closes) and runs the card reader.
class ReaderAccountWindow : public QDialog {
    Q_OBJECT
public:
    // cardFailure: what a failed card read leaves in the key field.
    ReaderAccountWindow(ReaderCaller caller, const QString& name, const QString& caption, const QString& cardFailure,
                        QWidget* parent);
    ~ReaderAccountWindow() override;

    ReaderPanel* panel;
    QLineEdit* Edtdzbh;
    QPushButton* BtnSearchReader;
    QPushButton* BtnClearDzzl;
    QPushButton* BtnOK;
    QPushButton* BtnExit;

    QLabel* label(const char* name) const;
    bool readerShown() const;
    // The shown reader as a movement copies it.
    AccountReader shownReader() const;

    // The opening: panel emptied, the key field idle.
    virtual void FormShow();
    // Enter in the key field: the prompt, or the lookup.
    void EdtdzbhKeyPress();
    void ReaderLookup();
    void BtnSearchReaderClick();
    virtual void BtnClearDzzlClick();
    virtual void BtnOKClick() = 0;

protected:
    // The window's input with its caption, between the panel and the buttons
    // (then `extra`, a hint). Tab and Enter go from the key field to it and on
    // to OK; a line edit selects its text on a click and is emptied with the
    // panel.
    void setInput(const QString& caption, QWidget* field, QWidget* extra = nullptr);
    QHBoxLayout* buttonRow() const { return buttons_; }
    // After a lookup that found a reader or showed the pick list.
    virtual void afterLookup() = 0;
    // What was entered for the reader shown before is emptied (a choice
    // undone) and selected, whichever reader a lookup or the search shows
    // next, the same one included; a read-only field is the window's own.
    void resetInput();
    // A reader's number scanned into the window's input: that reader is
    // looked up as from the key field.
    void lookUpScanned(const QString& number);
    // Counts the shown reader's open loans into the panel and writes the line.
    void showOpenLoans();
    void resetKey();
    // The reader list shows what a grid-mode window wrote.
    void refreshReaderList();
    void focusKey();

    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:

    ReaderCaller caller_;
    IcCardReader* card_ = nullptr;
    QVBoxLayout* inputs_;
    QWidget* input_ = nullptr;
    QHBoxLayout* buttons_;
};

} // namespace zorvik
