#pragma once

#include <QWidget>
#include <functional>

namespace zorvik {

// The picture band at the top of the login, lock and about windows: the
// program's name on a coloured band, drawn so nothing has to be shipped.
class PictureBand : public QWidget {
public:
    explicit PictureBand(const QString& subtitle, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {380, 72}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString subtitle_;
};

// The body the login, change-of-operator and lock windows share: the picture
// band, the operator and password rows with the red hint under them (inside
// a group box when groupTitle is given) and the two buttons on the right.
struct OperatorRows {
    QString nameLabel;
    QWidget* name = nullptr;
    QString passwordLabel;
    QWidget* password = nullptr;
    QWidget* hint = nullptr;
};
void layOutOperatorDialog(QWidget* dialog, const QString& caption, const QString& groupTitle, const OperatorRows& rows,
                          QWidget* okButton, QWidget* cancelButton);

// Places a window in the middle of its screen's work area.
void centreOnScreen(QWidget* window);

// Enter in `from` moves the focus to `to`, or runs `action` when given.
void onEnter(QWidget* from, QWidget* to);
void onEnter(QWidget* from, std::function<void()> action);

} // namespace zorvik
