/*
 * Adds seeding methods for readers, fines and loss rows to a fixture, plus two readers of single
 * values. The rows are linked by reader and item number alone, and the methods do not check that
 * the other side exists, so a test can seed a fine without its reader or a loss without its fine.
 * FineFixture at the end binds the template to the common test fixture.
 */
#pragma once

#include "support/Fixture.h"

// Readers and fines seeded directly, as the return desks and loss forms
// would leave them.
template <class Base>
class FineRows : public Base {
protected:
    void addReader(const QString& number, const QString& name, const QString& deposit = QStringLiteral("10"))
    {
        this->exec(QStringLiteral("INSERT INTO reader (dzbh, dzxm, dzxb, dzlb, dzbm, syyj, zt) VALUES (:n, :m, '男', '教师', '数学系', :d, '正常')"),
             {{QStringLiteral("n"), number}, {QStringLiteral("m"), name}, {QStringLiteral("d"), deposit}});
    }
    // Returns the fine's id.
    qint64 addFine(const QString& reader, const QString& item, const QString& reason, const QString& way,
                   const QString& amount, const QString& kind = QStringLiteral("图书"), const QString& returned = QString())
    {
        // The item number is bound once and used twice, as zlid and inside the title, so B1 is
        // called 书名B1. An empty return date is stored as NULL, not as an empty string.
        this->exec(QStringLiteral("INSERT INTO fakuan (fkyy, fjzf, fkje, dzbh, zlid, zlmc, price, zllb, jcrq, yhrq, shrq) "
                            "VALUES (:r, :w, :a, :d, :i, '书名' || :i, 35, :k, '2026-01-02', '2026-02-01', :s)"),
             {{QStringLiteral("r"), reason},
              {QStringLiteral("w"), way},
              {QStringLiteral("a"), amount},
              {QStringLiteral("d"), reader},
              {QStringLiteral("i"), item},
              {QStringLiteral("k"), kind},
              {QStringLiteral("s"), returned.isEmpty() ? QVariant() : QVariant(returned)}});
        // The highest id is the new fine's as long as ids grow with each insert, so it is read
        // straight after the INSERT.
        return this->scalar(QStringLiteral("select max(id) from fakuan")).toLongLong();
    }
    void addLoss(const QString& table, const QString& reader, const QString& item, const QString& amount,
                 const QString& way = QStringLiteral("以后再罚"))
    {
        // Any table name other than "lostbook" gets the periodical column qkbh.
        const QString column = table == QLatin1String("lostbook") ? QStringLiteral("tsbh") : QStringLiteral("qkbh");
        this->exec(QStringLiteral("INSERT INTO %1 (dzbh, %2, fkje, fjzf) VALUES (:d, :i, :a, :w)").arg(table, column),
             {{QStringLiteral("d"), reader}, {QStringLiteral("i"), item}, {QStringLiteral("a"), amount}, {QStringLiteral("w"), way}});
    }
    QString text(const QString& sql) { return this->scalar(sql).toString(); }
    QString money(const QString& sql) { return QString::number(this->scalar(sql).toDouble(), 'f', 2); }
};

using FineFixture = FineRows<zorvik_test::Fixture>;
