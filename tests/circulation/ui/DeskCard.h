#pragma once

#include "shared/FakeIcReader.h"
#include "shared/IcReaderLibrary.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// F8 on a desk: the card's reader is looked up and its loan listed; the card
// reader is open while the desk is shown and closed with it. The fixture has
// made the reader (DeskSeeds::cardOfReaderWithLoan).
inline void expectCardLookup(zorvik::FakeIcReader& fake, const QString& number, const QString& item,
                             const std::function<QWidget*()>& open)
{
    std::unique_ptr<QWidget> desk(open());
    desk->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(desk->windowTitle().endsWith(QStringLiteral("  --按F8键读IC卡")));
    auto* list = desk->findChild<QTreeWidget*>(QStringLiteral("LV1"));
    QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &f8);
    EXPECT_EQ(desk->findChild<QLabel*>(QStringLiteral("Lbldzbh"))->text(), number);
    ASSERT_GE(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(2), item);
    desk.reset();
    EXPECT_EQ(fake.openCount(), 0);
    zorvik::setIcReader(nullptr);
}
