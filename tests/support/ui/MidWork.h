#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QList>
#include <QProgressDialog>
#include <QTest>
#include <functional>

namespace zorvik_test {

// What the operator sees while a window's long work runs off the interface
// thread, looked at from the interface thread in the middle of the work (an
// EngineWatch's look): the work's bar and the hourglass. A click elsewhere
// at the first look must come to nothing.
struct MidWork {
    int looks = 0;
    QList<int> bar; // the bar's value at each look; -1: no bar on the screen
    bool hourglass = true;
    int clicksElsewhere = 0;
};

inline QProgressDialog* shownBar(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->objectName() == name && d->isVisible())
            return d;
    return nullptr;
}

// The look: records into seen; at the first look clicks `elsewhere` (which
// counts its clicks into seen), then runs `first` when given.
inline std::function<void()> lookAtWork(const QString& barName, MidWork& seen, QAbstractButton* elsewhere,
                                        std::function<void()> first = {})
{
    QObject::connect(elsewhere, &QAbstractButton::clicked, [&seen] { ++seen.clicksElsewhere; });
    return [barName, &seen, elsewhere, first] {
        ++seen.looks;
        const QProgressDialog* bar = shownBar(barName);
        seen.bar << (bar ? bar->value() : -1);
        const QCursor* c = QGuiApplication::overrideCursor();
        seen.hourglass = seen.hourglass && c && c->shape() == Qt::WaitCursor;
        if (seen.looks == 1) {
            QTest::mouseClick(elsewhere, Qt::LeftButton);
            if (first)
                first();
        }
    };
}

} // namespace zorvik_test
