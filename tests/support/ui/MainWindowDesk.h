#pragma once

#include "app/TfrmMain.h"
#include "app/ui/MainTasks.h"
#include "shared/ui/ModalRunner.h"
#include "shared/ui/Messages.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace zorvik_test {

// The desks as the program shows them: inside a logged-in, active main window,
// with the application's filters of a real start (Enter on a focused button,
// the desks' Alt keys, keys of a window X has not activated). Message boxes
// are real unless a test installs the message hook itself.
//
// Use: derive a fixture from Base (the database fixture, with seeds) and call
// openMain() in SetUp, after the seeds.
template <class Base>
class MainWindowDesk : public Base {
protected:
    void TearDown() override
    {
        zorvik::setModalHook({});
        if (main) {
            // Closing would ask whether to quit; the desks go with the window.
            main->hide();
            main.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Base::TearDown();
    }

    // The main window, logged in as the super user and active.
    void openMain()
    {
        main = std::make_unique<zorvik::TfrmMain>();
        zorvik::setModalHook([](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("PasswordEdt"))->setText(QStringLiteral("123"));
            d->findChild<QPushButton*>(QStringLiteral("SureBtn"))->click();
        });
        ASSERT_TRUE(main->startSession());
        zorvik::setModalHook({});
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }

    // A desk that opens inside the main window (the lending and return desks),
    // by its menu handler; the desk's focus is where the desk put it.
    QWidget* openDesk(const QString& handler)
    {
        if (!main->runTask(handler))
            return nullptr;
        QWidget* desk = main->desk(handler);
        QCoreApplication::processEvents();
        return desk;
    }

    // Closes a desk of the work area and frees it with its frame, so that the
    // next request opens a new one.
    void closeDesk(QWidget* desk)
    {
        if (desk)
            desk->close();
        for (int i = 0; i < 2; ++i) // the desk, then its frame
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A desk that opens as a modal window (renewal, loss, deposit): `use` runs
    // while it is shown, inside its modal loop, and must close it.
    bool runModalDesk(const QString& handler, const std::function<void(QDialog*)>& use)
    {
        zorvik::setModalHook([use](QDialog* d) {
            zorvik::setModalHook({}); // windows the desk opens itself run for real
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(d)) << d->objectName().toStdString();
            use(d);
        });
        const bool ran = main->runTask(handler);
        zorvik::setModalHook({});
        return ran;
    }

    std::unique_ptr<zorvik::TfrmMain> main;
};

} // namespace zorvik_test
