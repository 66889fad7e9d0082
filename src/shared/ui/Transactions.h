#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace zorvik {

class Database;

// Runs a multi-step change the way every window does: one transaction (an
// open one is joined), the hourglass, commit; on any error roll back, restore
// the cursor and show the error text. Returns true when committed; the
// success message, if any, is shown after the commit.
bool runTransaction(QWidget* parent, Database& db, const std::function<void()>& body,
                    const QString& successMessage = QString(), const QString& successTitle = QStringLiteral("提示"));

} // namespace zorvik
