#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

namespace zorvik {

// The card reader as every window that takes a reader number uses it.
// Attached to a window, it
//  - opens the reader when the window is shown (right after its own show
//    handling) if the settings switch the reader on, closing a reader another
//    window left open; on success it adds "  --按F8键读IC卡" to the caption and
//    beeps; on failure it warns once and switches the reader off in the
//    settings, so later windows stay silent;
//  - reads a card on F8 from any control of the window: the card's number
//    goes into the field and the follow-up runs; a failed read warns and
//    resets the field;
//  - closes the reader when the window is hidden or closed, whichever window
//    opened it.
// The handle is the program's one IcDev; the library is icReader().
class IcCardReader : public QObject {
    Q_OBJECT
public:
    // What the field holds after a failed read, and whether it takes the focus.
    struct FailureReset {
        QString text;
        bool focus = false;
    };

    static QString promptText() { return QStringLiteral("输入后按回车键"); }
    static QString captionSuffix() { return QStringLiteral("  --按F8键读IC卡"); }

    // window owns the binding; field receives the card number.
    IcCardReader(QWidget* window, QLineEdit* field, FailureReset onFailure,
                 std::function<void()> followUp = {});
    ~IcCardReader() override;

    // The three steps; the window's show, F8 and hide run them.
    void open();
    void read();
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openIfStillShown();
    // Runs a step; a database error of the settings row is shown, not thrown
    // through the event loop.
    void guarded(const std::function<void()>& step);

    QPointer<QWidget> window_;
    QPointer<QLineEdit> field_;
    FailureReset onFailure_;
    std::function<void()> followUp_;
    bool shown_ = false;
    bool openPending_ = false;
};

} // namespace zorvik
