#pragma once

#include "shared/ui/Messages.h"

#include <QGuiApplication>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace zorvik_test {

// Watches a long step through its window's progress bar: every value the bar
// takes, the turns of the event loop (a zero timer) while the bar says the
// work goes on, and a click on another window ("elsewhere", standing for the
// main window's menus) sent at the first value between the start and the end.
// midWork, when set, runs at every such value, on the interface thread while
// the work is under way. The bar's value when the work reports its success
// is taken through the fixture's message hook (onMessage), for the time of
// the watch.
class BarWatch {
public:
    using OnMessage = std::function<void(const zorvik::MessageRecord&)>;
    BarWatch(QProgressBar* bar, OnMessage& onMessage)
        : elsewhere(QStringLiteral("图书资料管理")), bar_(bar), onMessage_(onMessage)
    {
        onMessage_ = [this](const zorvik::MessageRecord& r) {
            if (r.icon == QMessageBox::Information)
                barAtSuccess = bar_->value();
        };
        elsewhere.show();
        QObject::connect(&elsewhere, &QPushButton::clicked, [this] { ++clicksElsewhere; });
        turn_.setInterval(0);
        QObject::connect(&turn_, &QTimer::timeout, [this] {
            if (bar_->isVisible() && bar_->minimum() == 0 && bar_->maximum() == 0)
                ++turnsWhileBusy;
        });
        turn_.start();
        QObject::connect(bar_, &QProgressBar::valueChanged, [this](int v) {
            if (v < 0)
                return;
            values << v;
            if (v > 0 && v < 100) {
                if (++midValues == 1)
                    QTest::mouseClick(&elsewhere, Qt::LeftButton);
                if (midWork)
                    midWork(v);
            }
        });
    }

    ~BarWatch() { onMessage_ = {}; }

    // The work ran off the interface thread and said so: the bar moved with
    // it (at least minMidValues values between the start and the end), the
    // event loop turned under its busy bar, no click went elsewhere, the bar
    // never went back and was full once, when the work reported its success.
    void expectShownOffTheInterfaceThread(int minMidValues) const
    {
        EXPECT_GE(midValues, minMidValues) << "the bar did not move with the work";
        EXPECT_GT(turnsWhileBusy, 0) << "the event loop stood while the work went on under a busy bar";
        EXPECT_EQ(clicksElsewhere, 0);
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        EXPECT_EQ(values.count(100), 1);
        EXPECT_EQ(barAtSuccess, 100);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    QPushButton elsewhere;
    QList<int> values;
    int midValues = 0;
    int turnsWhileBusy = 0;
    int clicksElsewhere = 0;
    int barAtSuccess = -1;
    std::function<void(int value)> midWork;

private:
    QProgressBar* bar_;
    OnMessage& onMessage_;
    QTimer turn_;
};

} // namespace zorvik_test
