/*
 * Fills a fixture's database with readers, categories, items and loans, and reads the results back
 * as plain text, numbers or lists. The template sits on top of a fixture class and uses its exec,
 * scalar and dm. Methods that differ by kind take a bool that picks the book or the periodical
 * tables, so one test body can cover both kinds. A reader and a loan are tied together by the
 * reader number alone, which the caller passes to addReader and to lend.
 */
#pragma once

#include "circulation/LoanReturn.h"
#include "shared/Environment.h"
#include "shared/FakeIcReader.h"
#include "shared/IcReaderLibrary.h"
#include "shared/state.h"
#include "shared/TDM.h"
#include "shared/db/Query.h"
#include "support/Fixture.h"

#include <QDate>
#include <QStringList>

// Readers, items and open loans seeded directly, as the lending desks leave
// them; dates count from the fixture's today.
template <class Base>
class DeskSeeds : public Base {
protected:
    // True gives the book tables and false the periodical ones. The SQL below takes its table and
    // column names from the result, so each statement is written once for both kinds.
    const zorvik::ItemTables& tablesOf(bool book) { return book ? zorvik::bookTables() : zorvik::qikanTables(); }

    // The category written here, '教师', is also the default name in addCategory, so the two
    // defaults pair up. The counters start at 3, 20 and 1 rather than zero, and expected values
    // have to count on from there.
    void addReader(const QString& number, const QString& name, const QString& initials = QString(),
                   const QString& deposit = QStringLiteral("10"))
    {
        this->exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, pyjm, dzxb, dzlb, dzbm, syyj, bcjs, ljjs, cqcs, zt, "
                                  "zhjsrq) VALUES (:n, :m, :p, '男', '教师', '数学系', :d, 3, 20, 1, '正常', '2026-11-01')"),
                   {{QStringLiteral("n"), number},
                    {QStringLiteral("m"), name},
                    {QStringLiteral("p"), initials},
                    {QStringLiteral("d"), deposit}});
    }
    // Book and periodical limits differ (10 and 60 against 4 and 15), so a mix-up of the kinds
    // shows in a result. The renewal days are one value bound to both ts_xjts and qk_xjts.
    void addCategory(const QString& name = QStringLiteral("教师"), int renewDays = 30)
    {
        this->exec(QStringLiteral("INSERT INTO dzlb (lbmc, ts_limit_bs, ts_limit_ts, ts_xjts, qk_limit_bs, qk_limit_ts, "
                                  "qk_xjts) VALUES (:n, 10, 60, :r, 4, 15, :r)"),
                   {{QStringLiteral("n"), name}, {QStringLiteral("r"), renewDays}});
    }
    // An item lent: the item row "借出" and an open loan due `dueIn` days from today.
    void lend(bool book, const QString& reader, const QString& number, int dueIn, const QString& isbn = QString(),
              const QString& initials = QString())
    {
        const zorvik::ItemTables& t = tablesOf(book);
        // An empty isbn or initials is replaced by a value built from the number: item B1 gets
        // I-B1 and MCB1, besides the title 名B1. An empty value therefore cannot be seeded through
        // this method.
        this->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, pyjm, cfsj, fujian, zt, jccs) "
                                  "VALUES (:n, :title, :isbn, :author, 35.5, :py, 'A架', '光盘', '借出', 4)")
                       .arg(t.items, t.number, t.title, t.isbn, t.author, t.price),
                   {{QStringLiteral("n"), number},
                    {QStringLiteral("title"), QStringLiteral("名") + number},
                    {QStringLiteral("isbn"), isbn.isEmpty() ? QStringLiteral("I-") + number : isbn},
                    {QStringLiteral("author"), QStringLiteral("作者") + number},
                    {QStringLiteral("py"), initials.isEmpty() ? QStringLiteral("MC") + number : initials}});
        // A negative dueIn makes the loan overdue. The lending date is set 30 days before the due
        // date, so dueIn = -5 means lent 35 days ago and due five days ago.
        const QDate due = zorvik::today().addDays(dueIn);
        // The reader's row is not updated here, so the counters keep the values addReader wrote,
        // however many items are lent.
        this->exec(QStringLiteral("INSERT INTO %1 (dzbh, %2, %3, %4, yhrq, %5, sfzx) VALUES (:r, :n, :lent, '张管', :due, "
                                  "'未还', 0)")
                       .arg(t.loans, t.number, t.loanDate, t.loanOperator, t.loanStatus),
                   {{QStringLiteral("r"), reader},
                    {QStringLiteral("n"), number},
                    {QStringLiteral("lent"), due.addDays(-30).toString(QStringLiteral("yyyy-MM-dd"))},
                    {QStringLiteral("due"), due.toString(QStringLiteral("yyyy-MM-dd"))}});
    }
    void setRate(bool book, const QString& rate)
    {
        // An UPDATE adds no row, so zvset must already hold one for the rate to take effect.
        this->exec(QStringLiteral("UPDATE zvset SET %1 = :r").arg(tablesOf(book).fineRate), {{QStringLiteral("r"), rate}});
    }
    QString text(const QString& sql, const QVariantMap& p = {}) { return this->scalar(sql, p).toString(); }
    // Two fixed decimals make amounts comparable as text, however the column stores them: 10 and
    // 10.0 both give "10.00".
    QString money(const QString& sql, const QVariantMap& p = {})
    {
        return QString::number(this->scalar(sql, p).toDouble(), 'f', 2);
    }
    int count(const QString& sql, const QVariantMap& p = {}) { return this->scalar(sql, p).toInt(); }
    // Every row of the tables a return or renewal touches, as text: to compare before and after.
    QString snapshot()
    {
        QStringList out;
        for (const char* table : {"lentbook", "lentqikan", "reader", "book", "qikan", "fakuan", "readerlent_tj"}) {
            zorvik::Query q(&this->dm().FDCon1);
            // A fixed order by id keeps two snapshots comparable line by line.
            q.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QString::fromLatin1(table)));
            q.open();
            for (; !q.eof(); q.next()) {
                QStringList row{QString::fromLatin1(table)};
                // Columns are walked by position, so a column added to a table is compared too.
                // Writing NULL out keeps it apart from an empty string.
                for (int i = 0; i < q.fieldCount(); ++i)
                    row << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
                out << row.join(u'|');
            }
        }
        return out.join(u'\n');
    }
    // The card reader switched on with the card of a new reader who has one
    // loan of the kind; returns the reader's number. setIcReader(nullptr) after.
    QString cardOfReaderWithLoan(zorvik::FakeIcReader& fake, bool book, const QString& item)
    {
        zorvik::setIcReader(&fake);
        zorvik::IcDev = 0;
        this->exec(QStringLiteral("UPDATE zvset SET Is_IC_Read = 1, IC_Ckh = 2, IC_Btl = 9600"));
        fake.card = 4242u;
        // The reader is stored under the text form of the card's own number, so that reading card
        // 4242 leads to this row.
        const QString number = zorvik::icCardNumberText(4242);
        addReader(number, QStringLiteral("孙三"), QStringLiteral("SS"));
        lend(book, number, item, 1);
        return number;
    }
    // The numbers of the items of the kind on an open loan ("未还"), in order.
    QStringList lentNumbers(bool book)
    {
        const zorvik::ItemTables& t = tablesOf(book);
        QStringList out;
        zorvik::Query q(&this->dm().FDCon1);
        // The %1 placeholder stands twice, and a single arg call fills both places with the number
        // column.
        q.setSql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = '未还' ORDER BY %1").arg(t.number, t.loans, t.loanStatus));
        q.open();
        for (; !q.eof(); q.next())
            out << q.value(0).toString();
        return out;
    }
    // Uses the same text form as the dates lend writes, so the result compares directly with a
    // stored date; negative days lie in the past.
    QString date(int days) { return zorvik::today().addDays(days).toString(QStringLiteral("yyyy-MM-dd")); }
};
