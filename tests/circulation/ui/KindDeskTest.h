#pragma once

#include "circulation/DeskSeeds.h"
#include "readers/ReaderChoice.h"
#include "shared/state.h"
#include "support/ui/WindowFixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

// A key pressed in a widget, as the keyboard would send it.
inline void pressKey(QWidget* target, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
}

// A desk of either kind over seeded data: the parameter says book (true) or
// periodical; the desk is built on first use and closed before the seeds go.
template <class Desk, class BookDesk, class QikanDesk>
class KindDeskTest : public DeskSeeds<zorvik_test::WindowFixture>, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        desk_.reset();
        zorvik::clearReaderSelectFlags();
        zorvik::clearReaderPickFlags();
        zorvik::CurrentOperator.clear();
        DeskSeeds::TearDown();
    }
    bool book() const { return GetParam(); }
    Desk& desk()
    {
        if (!desk_) {
            desk_.reset(book() ? static_cast<Desk*>(new BookDesk) : new QikanDesk);
            desk_->show();
            QCoreApplication::processEvents();
        }
        return *desk_;
    }
    QString label(const char* name) { return desk().template findChild<QLabel*>(QLatin1String(name))->text(); }

    std::unique_ptr<Desk> desk_;
};
