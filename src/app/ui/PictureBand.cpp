/*
 * Paints the picture band, builds the body of the operator windows around it and offers helpers
 * for centring and for the Enter key. The layout function takes widgets the caller has created,
 * arranges them under a new band and then fixes the window's size. The Enter helpers work through
 * an event filter that runs an action in place of the key's usual effect.
 */
#include "app/ui/PictureBand.h"

#include "shared/ui/ScreenPlacement.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace zorvik {

PictureBand::PictureBand(const QString& subtitle, QWidget* parent) : QWidget(parent), subtitle_(subtitle)
{
    setMinimumHeight(72);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PictureBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().topRight());
    g.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    g.setColorAt(1, QColor(0x3a, 0x9b, 0xb5));
    p.fillRect(rect(), g);

    // A stack of three books as the emblem.
    const int h = height();
    const QColor spines[] = {QColor(0xf2, 0xc1, 0x4e), QColor(0xe8, 0x6a, 0x4a), QColor(0xf7, 0xf3, 0xe8)};
    for (int i = 0; i < 3; ++i) {
        // Each book lies 13 pixels above the one before and is 11 high, which leaves a gap of 2.
        // In a band 72 high the tops are at 50, 37 and 24 and the widths 40, 36 and 32.
        QRectF book(16 + i * 3, h - 22 - i * 13, 40 - i * 4, 11);
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        p.setBrush(spines[i]);
        p.drawRoundedRect(book, 2, 2);
    }

    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The title sits on the bottom of its box and the subtitle hangs from the top of its own, so
    // the two stay close together. At height 72 the title ends at 48 and the subtitle starts at
    // 50.
    p.drawText(QRect(72, 8, width() - 80, h / 2 + 4), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("岚舟图书管理系统"));
    QFont sub = font();
    p.setFont(sub);
    p.setPen(QColor(230, 240, 250));
    p.drawText(QRect(74, h / 2 + 14, width() - 80, h / 2 - 14), Qt::AlignLeft | Qt::AlignTop, subtitle_);
}

namespace {
// Runs an action when Return or the keypad's Enter is pressed in the watched widget. Its parent
// owns it.
class EnterFilter : public QObject {
public:
    EnterFilter(QObject* parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        action_();
        // The key is swallowed, so neither the widget nor the dialog's default button handling
        // sees it.
        return true;
    }

private:
    std::function<void()> action_;
};
} // namespace

// The dialog must not have a layout yet, since one is installed here. The layout makes the passed
// widgets children of the dialog or of the group box, which then own them.
void layOutOperatorDialog(QWidget* dialog, const QString& caption, const QString& groupTitle, const OperatorRows& rows,
                          QWidget* okButton, QWidget* cancelButton)
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(rows.nameLabel), 0, 0);
    grid->addWidget(rows.name, 0, 1);
    grid->addWidget(new QLabel(rows.passwordLabel), 1, 0);
    grid->addWidget(rows.password, 1, 1);
    grid->addWidget(rows.hint, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* inner = new QVBoxLayout;
    if (groupTitle.isEmpty()) {
        inner->setContentsMargins(14, 12, 14, 12);
        inner->addLayout(grid);
    } else {
        inner->setContentsMargins(14, 10, 14, 12);
        auto* box = new QGroupBox(groupTitle);
        box->setLayout(grid);
        inner->addWidget(box);
    }
    inner->addLayout(buttons);
    auto* top = new QVBoxLayout(dialog);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new PictureBand(caption));
    top->addLayout(inner);
    // Fixed at its whole size: a window manager that maps it while a message
    // is up must not get a chance to shrink it.
    const int width = 400;
    // The wrapped hint needs more lines the narrower the window is, so the height is asked for at
    // the final width of 400. The layout's minimum height is the lower bound.
    const int height = top->hasHeightForWidth() ? top->totalHeightForWidth(width) : top->totalSizeHint().height();
    dialog->setFixedSize(width, std::max(height, top->totalMinimumSize().height()));
}

void centreOnScreen(QWidget* window)
{
    QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    // The frame is included, so the window is centred together with its title bar.
    QRect r = window->frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    moveInsideScreen(window, r.topLeft());
}

void onEnter(QWidget* from, std::function<void()> action)
{
    // The filter is a child of the watched widget and goes away with it. A second call on the same
    // widget adds another filter, and Qt asks the newest first.
    from->installEventFilter(new EnterFilter(from, std::move(action)));
}

void onEnter(QWidget* from, QWidget* to)
{
    // Only the pointer is kept, so the target must live as long as Enter can be pressed in the
    // source.
    onEnter(from, [to] { to->setFocus(); });
}

} // namespace zorvik
