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

// Enter in `from` moves the focus to `to`, or runs `action` when given.
void onEnter(QWidget* from, QWidget* to);
void onEnter(QWidget* from, std::function<void()> action);

} // namespace zorvik
