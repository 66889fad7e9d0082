/*
 * Brings an installed database's schema up to the number this program knows, and holds the SQL of
 * the footers' kept totals. schemaSteps() is the ordered list of steps, and the number stored in
 * the database file tells which of them it has had. upgradeSchema() compares that number with the
 * last step's, refuses a higher one and runs the missing steps in list order inside one
 * transaction, writing the new number just before the commit. The macros ahead of schemaSteps()
 * are the long scripts of steps 30 and 31; keptTotalsBuild() hands out their building part alone,
 * for refilling the totals tables.
 */
#include "shared/db/SchemaUpgrade.h"

#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/db/Transaction.h"

// The kept footers' totals (step 30): their tables, their building from the
// tables as they stand, and the triggers that keep them current.
#define ZV_KEPT_TABLES \
    "CREATE TABLE IF NOT EXISTS book_totals (flh TEXT, n INTEGER, tsjg INTEGER, jccs INTEGER); " \
    "CREATE INDEX IF NOT EXISTS book_totals_flh ON book_totals (flh); " \
    "CREATE TABLE IF NOT EXISTS lentbook_totals (n INTEGER, tsjg INTEGER, cqts INTEGER, cqfk INTEGER); " \
    "CREATE TABLE IF NOT EXISTS qikan_totals (flh TEXT, n INTEGER, qkjg INTEGER, jccs INTEGER); " \
    "CREATE INDEX IF NOT EXISTS qikan_totals_flh ON qikan_totals (flh); " \
    "CREATE TABLE IF NOT EXISTS lentqikan_totals (n INTEGER, qkjg INTEGER, cqts INTEGER, cqfk INTEGER); " \
    "CREATE TABLE IF NOT EXISTS fakuan_totals (zllb TEXT, fkyy TEXT, fjzf TEXT, n INTEGER, fkje INTEGER, price INTEGER); " \
    "CREATE INDEX IF NOT EXISTS fakuan_totals_keys ON fakuan_totals (zllb, fkyy, fjzf); "
// Each table is emptied before it is filled, so running this again does not count twice. Money is
// rounded to whole cents row by row before it is summed: 12.5 is kept as 1250. GROUP BY puts rows
// with a NULL key in one group of their own. The two loan tables get exactly one row, even from
// empty tables, because an aggregate without GROUP BY returns one; their triggers only update that
// row and would do nothing without it. A fine counts r times, r being the readers with its dzbh:
// with r = 2, a fine of 3.50 adds 2 to n and 700 to fkje.
#define ZV_KEPT_BUILD \
    "DELETE FROM book_totals; " \
    "INSERT INTO book_totals (flh, n, tsjg, jccs) SELECT flh, count(*), ifnull(sum(round(tsjg * 100)), 0), ifnull(sum(jccs), 0) FROM book GROUP BY flh; " \
    "DELETE FROM lentbook_totals; " \
    "INSERT INTO lentbook_totals (n, tsjg, cqts, cqfk) SELECT count(*), ifnull(sum(round(book.tsjg * 100)), 0), ifnull(sum(lentbook.cqts), 0), ifnull(sum(round(lentbook.cqfk * 100)), 0) FROM book, lentbook, reader WHERE lentbook.tsbh = book.tsbh AND lentbook.dzbh = reader.dzbh; " \
    "DELETE FROM qikan_totals; " \
    "INSERT INTO qikan_totals (flh, n, qkjg, jccs) SELECT flh, count(*), ifnull(sum(round(qkjg * 100)), 0), ifnull(sum(jccs), 0) FROM qikan GROUP BY flh; " \
    "DELETE FROM lentqikan_totals; " \
    "INSERT INTO lentqikan_totals (n, qkjg, cqts, cqfk) SELECT count(*), ifnull(sum(round(qikan.qkjg * 100)), 0), ifnull(sum(lentqikan.cqts), 0), ifnull(sum(round(lentqikan.cqfk * 100)), 0) FROM qikan, lentqikan, reader WHERE lentqikan.qkbh = qikan.qkbh AND lentqikan.dzbh = reader.dzbh; " \
    "DELETE FROM fakuan_totals; " \
    "INSERT INTO fakuan_totals (zllb, fkyy, fjzf, n, fkje, price) SELECT zllb, fkyy, fjzf, ifnull(sum(r), 0), ifnull(sum(ifnull(round(fkje * 100), 0) * r), 0), ifnull(sum(ifnull(round(price * 100), 0) * r), 0) FROM (SELECT fakuan.*, (SELECT count(*) FROM reader WHERE reader.dzbh = fakuan.dzbh) AS r FROM fakuan) GROUP BY zllb, fkyy, fjzf; "
// These must add and subtract exactly what ZV_KEPT_BUILD would count. Group keys are compared with
// IS, so a NULL key finds its group; joins use =, so a NULL number joins nothing. A missing group
// row is inserted with zeros before the adding UPDATE. A loan counts books times readers of its
// numbers: two books and one reader add 2 to n. A book deleted first takes its loans' share along,
// and deleting the loan later subtracts 1 times 0 books. Fines without a reader still have a group
// row with n = 0, so the reader triggers only need UPDATE.
#define ZV_KEPT_TRIGGERS \
    "CREATE TRIGGER IF NOT EXISTS book_totals_insert AFTER INSERT ON book BEGIN INSERT INTO book_totals (flh, n, tsjg, jccs) SELECT new.flh, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM book_totals WHERE flh IS new.flh); UPDATE book_totals SET n = n + 1, tsjg = tsjg + ifnull(round(new.tsjg * 100), 0), jccs = jccs + ifnull(new.jccs, 0) WHERE flh IS new.flh; UPDATE lentbook_totals SET n = n + (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), tsjg = tsjg + ifnull(round(new.tsjg * 100), 0) * (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), cqts = cqts + ifnull((SELECT sum(lentbook.cqts) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), 0) WHERE EXISTS (SELECT 1 FROM lentbook WHERE lentbook.tsbh = new.tsbh); END; " \
    "CREATE TRIGGER IF NOT EXISTS book_totals_delete AFTER DELETE ON book BEGIN UPDATE book_totals SET n = n - 1, tsjg = tsjg - ifnull(round(old.tsjg * 100), 0), jccs = jccs - ifnull(old.jccs, 0) WHERE flh IS old.flh; UPDATE lentbook_totals SET n = n - (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), tsjg = tsjg - ifnull(round(old.tsjg * 100), 0) * (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), cqts = cqts - ifnull((SELECT sum(lentbook.cqts) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), 0) WHERE EXISTS (SELECT 1 FROM lentbook WHERE lentbook.tsbh = old.tsbh); END; " \
    "CREATE TRIGGER IF NOT EXISTS book_totals_update AFTER UPDATE OF flh, tsbh, tsjg, jccs ON book WHEN old.flh IS NOT new.flh OR old.tsbh IS NOT new.tsbh OR old.tsjg IS NOT new.tsjg OR old.jccs IS NOT new.jccs BEGIN UPDATE book_totals SET tsjg = tsjg + ifnull(round(new.tsjg * 100), 0) - ifnull(round(old.tsjg * 100), 0), jccs = jccs + ifnull(new.jccs, 0) - ifnull(old.jccs, 0) WHERE old.flh IS new.flh AND flh IS new.flh; UPDATE book_totals SET n = n - 1, tsjg = tsjg - ifnull(round(old.tsjg * 100), 0), jccs = jccs - ifnull(old.jccs, 0) WHERE (old.flh IS NOT new.flh) AND flh IS old.flh; INSERT INTO book_totals (flh, n, tsjg, jccs) SELECT new.flh, 0, 0, 0 WHERE (old.flh IS NOT new.flh) AND NOT EXISTS (SELECT 1 FROM book_totals WHERE flh IS new.flh); UPDATE book_totals SET n = n + 1, tsjg = tsjg + ifnull(round(new.tsjg * 100), 0), jccs = jccs + ifnull(new.jccs, 0) WHERE (old.flh IS NOT new.flh) AND flh IS new.flh; UPDATE lentbook_totals SET n = n - (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), tsjg = tsjg - ifnull(round(old.tsjg * 100), 0) * (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), cqts = cqts - ifnull((SELECT sum(lentbook.cqts) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, reader WHERE lentbook.tsbh = old.tsbh AND reader.dzbh = lentbook.dzbh), 0) WHERE (old.tsbh IS NOT new.tsbh OR old.tsjg IS NOT new.tsjg) AND EXISTS (SELECT 1 FROM lentbook WHERE lentbook.tsbh = old.tsbh); UPDATE lentbook_totals SET n = n + (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), tsjg = tsjg + ifnull(round(new.tsjg * 100), 0) * (SELECT count(*) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), cqts = cqts + ifnull((SELECT sum(lentbook.cqts) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, reader WHERE lentbook.tsbh = new.tsbh AND reader.dzbh = lentbook.dzbh), 0) WHERE (old.tsbh IS NOT new.tsbh OR old.tsjg IS NOT new.tsjg) AND EXISTS (SELECT 1 FROM lentbook WHERE lentbook.tsbh = new.tsbh); END; " \
    "CREATE TRIGGER IF NOT EXISTS lentbook_totals_insert AFTER INSERT ON lentbook BEGIN UPDATE lentbook_totals SET n = n + (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), tsjg = tsjg + ifnull((SELECT sum(round(book.tsjg * 100)) FROM book WHERE book.tsbh = new.tsbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqts = cqts + ifnull(new.cqts, 0) * (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqfk = cqfk + ifnull(round(new.cqfk * 100), 0) * (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh); END; " \
    "CREATE TRIGGER IF NOT EXISTS lentbook_totals_delete AFTER DELETE ON lentbook BEGIN UPDATE lentbook_totals SET n = n - (SELECT count(*) FROM book WHERE book.tsbh = old.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), tsjg = tsjg - ifnull((SELECT sum(round(book.tsjg * 100)) FROM book WHERE book.tsbh = old.tsbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqts = cqts - ifnull(old.cqts, 0) * (SELECT count(*) FROM book WHERE book.tsbh = old.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqfk = cqfk - ifnull(round(old.cqfk * 100), 0) * (SELECT count(*) FROM book WHERE book.tsbh = old.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh); END; " \
    "CREATE TRIGGER IF NOT EXISTS lentbook_totals_update AFTER UPDATE OF tsbh, dzbh, cqts, cqfk ON lentbook WHEN old.tsbh IS NOT new.tsbh OR old.dzbh IS NOT new.dzbh OR old.cqts IS NOT new.cqts OR old.cqfk IS NOT new.cqfk BEGIN UPDATE lentbook_totals SET cqts = cqts + (ifnull(new.cqts, 0) - ifnull(old.cqts, 0)) * (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqfk = cqfk + (ifnull(round(new.cqfk * 100), 0) - ifnull(round(old.cqfk * 100), 0)) * (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh) WHERE old.tsbh IS new.tsbh AND old.dzbh IS new.dzbh; UPDATE lentbook_totals SET n = n - (SELECT count(*) FROM book WHERE book.tsbh = old.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), tsjg = tsjg - ifnull((SELECT sum(round(book.tsjg * 100)) FROM book WHERE book.tsbh = old.tsbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqts = cqts - ifnull(old.cqts, 0) * (SELECT count(*) FROM book WHERE book.tsbh = old.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqfk = cqfk - ifnull(round(old.cqfk * 100), 0) * (SELECT count(*) FROM book WHERE book.tsbh = old.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh) WHERE NOT (old.tsbh IS new.tsbh AND old.dzbh IS new.dzbh); UPDATE lentbook_totals SET n = n + (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), tsjg = tsjg + ifnull((SELECT sum(round(book.tsjg * 100)) FROM book WHERE book.tsbh = new.tsbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqts = cqts + ifnull(new.cqts, 0) * (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqfk = cqfk + ifnull(round(new.cqfk * 100), 0) * (SELECT count(*) FROM book WHERE book.tsbh = new.tsbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh) WHERE NOT (old.tsbh IS new.tsbh AND old.dzbh IS new.dzbh); END; " \
    "CREATE TRIGGER IF NOT EXISTS qikan_totals_insert AFTER INSERT ON qikan BEGIN INSERT INTO qikan_totals (flh, n, qkjg, jccs) SELECT new.flh, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM qikan_totals WHERE flh IS new.flh); UPDATE qikan_totals SET n = n + 1, qkjg = qkjg + ifnull(round(new.qkjg * 100), 0), jccs = jccs + ifnull(new.jccs, 0) WHERE flh IS new.flh; UPDATE lentqikan_totals SET n = n + (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), qkjg = qkjg + ifnull(round(new.qkjg * 100), 0) * (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), cqts = cqts + ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), 0) WHERE EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.qkbh = new.qkbh); END; " \
    "CREATE TRIGGER IF NOT EXISTS qikan_totals_delete AFTER DELETE ON qikan BEGIN UPDATE qikan_totals SET n = n - 1, qkjg = qkjg - ifnull(round(old.qkjg * 100), 0), jccs = jccs - ifnull(old.jccs, 0) WHERE flh IS old.flh; UPDATE lentqikan_totals SET n = n - (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), qkjg = qkjg - ifnull(round(old.qkjg * 100), 0) * (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), cqts = cqts - ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), 0) WHERE EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.qkbh = old.qkbh); END; " \
    "CREATE TRIGGER IF NOT EXISTS qikan_totals_update AFTER UPDATE OF flh, qkbh, qkjg, jccs ON qikan WHEN old.flh IS NOT new.flh OR old.qkbh IS NOT new.qkbh OR old.qkjg IS NOT new.qkjg OR old.jccs IS NOT new.jccs BEGIN UPDATE qikan_totals SET qkjg = qkjg + ifnull(round(new.qkjg * 100), 0) - ifnull(round(old.qkjg * 100), 0), jccs = jccs + ifnull(new.jccs, 0) - ifnull(old.jccs, 0) WHERE old.flh IS new.flh AND flh IS new.flh; UPDATE qikan_totals SET n = n - 1, qkjg = qkjg - ifnull(round(old.qkjg * 100), 0), jccs = jccs - ifnull(old.jccs, 0) WHERE (old.flh IS NOT new.flh) AND flh IS old.flh; INSERT INTO qikan_totals (flh, n, qkjg, jccs) SELECT new.flh, 0, 0, 0 WHERE (old.flh IS NOT new.flh) AND NOT EXISTS (SELECT 1 FROM qikan_totals WHERE flh IS new.flh); UPDATE qikan_totals SET n = n + 1, qkjg = qkjg + ifnull(round(new.qkjg * 100), 0), jccs = jccs + ifnull(new.jccs, 0) WHERE (old.flh IS NOT new.flh) AND flh IS new.flh; UPDATE lentqikan_totals SET n = n - (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), qkjg = qkjg - ifnull(round(old.qkjg * 100), 0) * (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), cqts = cqts - ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, reader WHERE lentqikan.qkbh = old.qkbh AND reader.dzbh = lentqikan.dzbh), 0) WHERE (old.qkbh IS NOT new.qkbh OR old.qkjg IS NOT new.qkjg) AND EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.qkbh = old.qkbh); UPDATE lentqikan_totals SET n = n + (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), qkjg = qkjg + ifnull(round(new.qkjg * 100), 0) * (SELECT count(*) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), cqts = cqts + ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, reader WHERE lentqikan.qkbh = new.qkbh AND reader.dzbh = lentqikan.dzbh), 0) WHERE (old.qkbh IS NOT new.qkbh OR old.qkjg IS NOT new.qkjg) AND EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.qkbh = new.qkbh); END; " \
    "CREATE TRIGGER IF NOT EXISTS lentqikan_totals_insert AFTER INSERT ON lentqikan BEGIN UPDATE lentqikan_totals SET n = n + (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), qkjg = qkjg + ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM qikan WHERE qikan.qkbh = new.qkbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqts = cqts + ifnull(new.cqts, 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqfk = cqfk + ifnull(round(new.cqfk * 100), 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh); END; " \
    "CREATE TRIGGER IF NOT EXISTS lentqikan_totals_delete AFTER DELETE ON lentqikan BEGIN UPDATE lentqikan_totals SET n = n - (SELECT count(*) FROM qikan WHERE qikan.qkbh = old.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), qkjg = qkjg - ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM qikan WHERE qikan.qkbh = old.qkbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqts = cqts - ifnull(old.cqts, 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = old.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqfk = cqfk - ifnull(round(old.cqfk * 100), 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = old.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh); END; " \
    "CREATE TRIGGER IF NOT EXISTS lentqikan_totals_update AFTER UPDATE OF qkbh, dzbh, cqts, cqfk ON lentqikan WHEN old.qkbh IS NOT new.qkbh OR old.dzbh IS NOT new.dzbh OR old.cqts IS NOT new.cqts OR old.cqfk IS NOT new.cqfk BEGIN UPDATE lentqikan_totals SET cqts = cqts + (ifnull(new.cqts, 0) - ifnull(old.cqts, 0)) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqfk = cqfk + (ifnull(round(new.cqfk * 100), 0) - ifnull(round(old.cqfk * 100), 0)) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh) WHERE old.qkbh IS new.qkbh AND old.dzbh IS new.dzbh; UPDATE lentqikan_totals SET n = n - (SELECT count(*) FROM qikan WHERE qikan.qkbh = old.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), qkjg = qkjg - ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM qikan WHERE qikan.qkbh = old.qkbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqts = cqts - ifnull(old.cqts, 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = old.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), cqfk = cqfk - ifnull(round(old.cqfk * 100), 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = old.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh) WHERE NOT (old.qkbh IS new.qkbh AND old.dzbh IS new.dzbh); UPDATE lentqikan_totals SET n = n + (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), qkjg = qkjg + ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM qikan WHERE qikan.qkbh = new.qkbh), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqts = cqts + ifnull(new.cqts, 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), cqfk = cqfk + ifnull(round(new.cqfk * 100), 0) * (SELECT count(*) FROM qikan WHERE qikan.qkbh = new.qkbh) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh) WHERE NOT (old.qkbh IS new.qkbh AND old.dzbh IS new.dzbh); END; " \
    "CREATE TRIGGER IF NOT EXISTS reader_totals_insert AFTER INSERT ON reader BEGIN UPDATE lentbook_totals SET n = n + (SELECT count(*) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), tsjg = tsjg + ifnull((SELECT sum(round(book.tsjg * 100)) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), 0), cqts = cqts + ifnull((SELECT sum(lentbook.cqts) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), 0) WHERE EXISTS (SELECT 1 FROM lentbook WHERE lentbook.dzbh = new.dzbh); UPDATE lentqikan_totals SET n = n + (SELECT count(*) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), qkjg = qkjg + ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqts = cqts + ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), 0) WHERE EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.dzbh = new.dzbh); UPDATE fakuan_totals SET n = n + (SELECT count(*) FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), fkje = fkje + ifnull((SELECT sum(round(fakuan.fkje * 100)) FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0), price = price + ifnull((SELECT sum(round(fakuan.price * 100)) FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0) WHERE EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = new.dzbh) AND EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf); END; " \
    "CREATE TRIGGER IF NOT EXISTS reader_totals_delete AFTER DELETE ON reader BEGIN UPDATE lentbook_totals SET n = n - (SELECT count(*) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), tsjg = tsjg - ifnull((SELECT sum(round(book.tsjg * 100)) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), 0), cqts = cqts - ifnull((SELECT sum(lentbook.cqts) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), 0) WHERE EXISTS (SELECT 1 FROM lentbook WHERE lentbook.dzbh = old.dzbh); UPDATE lentqikan_totals SET n = n - (SELECT count(*) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), qkjg = qkjg - ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqts = cqts - ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), 0) WHERE EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.dzbh = old.dzbh); UPDATE fakuan_totals SET n = n - (SELECT count(*) FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), fkje = fkje - ifnull((SELECT sum(round(fakuan.fkje * 100)) FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0), price = price - ifnull((SELECT sum(round(fakuan.price * 100)) FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0) WHERE EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = old.dzbh) AND EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf); END; " \
    "CREATE TRIGGER IF NOT EXISTS reader_totals_update AFTER UPDATE OF dzbh ON reader WHEN old.dzbh IS NOT new.dzbh BEGIN UPDATE lentbook_totals SET n = n - (SELECT count(*) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), tsjg = tsjg - ifnull((SELECT sum(round(book.tsjg * 100)) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), 0), cqts = cqts - ifnull((SELECT sum(lentbook.cqts) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, book WHERE lentbook.dzbh = old.dzbh AND book.tsbh = lentbook.tsbh), 0) WHERE EXISTS (SELECT 1 FROM lentbook WHERE lentbook.dzbh = old.dzbh); UPDATE lentqikan_totals SET n = n - (SELECT count(*) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), qkjg = qkjg - ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqts = cqts - ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqfk = cqfk - ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = old.dzbh AND qikan.qkbh = lentqikan.qkbh), 0) WHERE EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.dzbh = old.dzbh); UPDATE fakuan_totals SET n = n - (SELECT count(*) FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), fkje = fkje - ifnull((SELECT sum(round(fakuan.fkje * 100)) FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0), price = price - ifnull((SELECT sum(round(fakuan.price * 100)) FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0) WHERE EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = old.dzbh) AND EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = old.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf); UPDATE lentbook_totals SET n = n + (SELECT count(*) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), tsjg = tsjg + ifnull((SELECT sum(round(book.tsjg * 100)) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), 0), cqts = cqts + ifnull((SELECT sum(lentbook.cqts) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentbook.cqfk * 100)) FROM lentbook, book WHERE lentbook.dzbh = new.dzbh AND book.tsbh = lentbook.tsbh), 0) WHERE EXISTS (SELECT 1 FROM lentbook WHERE lentbook.dzbh = new.dzbh); UPDATE lentqikan_totals SET n = n + (SELECT count(*) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), qkjg = qkjg + ifnull((SELECT sum(round(qikan.qkjg * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqts = cqts + ifnull((SELECT sum(lentqikan.cqts) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), 0), cqfk = cqfk + ifnull((SELECT sum(round(lentqikan.cqfk * 100)) FROM lentqikan, qikan WHERE lentqikan.dzbh = new.dzbh AND qikan.qkbh = lentqikan.qkbh), 0) WHERE EXISTS (SELECT 1 FROM lentqikan WHERE lentqikan.dzbh = new.dzbh); UPDATE fakuan_totals SET n = n + (SELECT count(*) FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), fkje = fkje + ifnull((SELECT sum(round(fakuan.fkje * 100)) FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0), price = price + ifnull((SELECT sum(round(fakuan.price * 100)) FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf), 0) WHERE EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = new.dzbh) AND EXISTS (SELECT 1 FROM fakuan WHERE fakuan.dzbh = new.dzbh AND fakuan.zllb IS fakuan_totals.zllb AND fakuan.fkyy IS fakuan_totals.fkyy AND fakuan.fjzf IS fakuan_totals.fjzf); END; " \
    "CREATE TRIGGER IF NOT EXISTS fakuan_totals_insert AFTER INSERT ON fakuan BEGIN INSERT INTO fakuan_totals (zllb, fkyy, fjzf, n, fkje, price) SELECT new.zllb, new.fkyy, new.fjzf, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM fakuan_totals WHERE fakuan_totals.zllb IS new.zllb AND fakuan_totals.fkyy IS new.fkyy AND fakuan_totals.fjzf IS new.fjzf); UPDATE fakuan_totals SET n = n + (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), fkje = fkje + ifnull(round(new.fkje * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), price = price + ifnull(round(new.price * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh) WHERE fakuan_totals.zllb IS new.zllb AND fakuan_totals.fkyy IS new.fkyy AND fakuan_totals.fjzf IS new.fjzf; END; " \
    "CREATE TRIGGER IF NOT EXISTS fakuan_totals_delete AFTER DELETE ON fakuan BEGIN UPDATE fakuan_totals SET n = n - (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), fkje = fkje - ifnull(round(old.fkje * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), price = price - ifnull(round(old.price * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh) WHERE fakuan_totals.zllb IS old.zllb AND fakuan_totals.fkyy IS old.fkyy AND fakuan_totals.fjzf IS old.fjzf; END; " \
    "CREATE TRIGGER IF NOT EXISTS fakuan_totals_update AFTER UPDATE OF dzbh, zllb, fkyy, fjzf, fkje, price ON fakuan BEGIN UPDATE fakuan_totals SET n = n - (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), fkje = fkje - ifnull(round(old.fkje * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh), price = price - ifnull(round(old.price * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = old.dzbh) WHERE fakuan_totals.zllb IS old.zllb AND fakuan_totals.fkyy IS old.fkyy AND fakuan_totals.fjzf IS old.fjzf; INSERT INTO fakuan_totals (zllb, fkyy, fjzf, n, fkje, price) SELECT new.zllb, new.fkyy, new.fjzf, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM fakuan_totals WHERE fakuan_totals.zllb IS new.zllb AND fakuan_totals.fkyy IS new.fkyy AND fakuan_totals.fjzf IS new.fjzf); UPDATE fakuan_totals SET n = n + (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), fkje = fkje + ifnull(round(new.fkje * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh), price = price + ifnull(round(new.price * 100), 0) * (SELECT count(*) FROM reader WHERE reader.dzbh = new.dzbh) WHERE fakuan_totals.zllb IS new.zllb AND fakuan_totals.fkyy IS new.fkyy AND fakuan_totals.fjzf IS new.fjzf; END; "

// The reader list's totals (step 31): per sex, category and state, the
// columns its tree's nodes filter on.
#define ZV_READER_KEPT_TABLES \
    "CREATE TABLE IF NOT EXISTS readerlist_totals (dzxb TEXT, dzlb TEXT, zt TEXT, n INTEGER, syyj INTEGER, bcjs INTEGER, ljjs INTEGER, cqcs INTEGER); CREATE INDEX IF NOT EXISTS readerlist_totals_keys ON readerlist_totals (dzxb, dzlb, zt); "
// NOT INDEXED makes the engine read the reader table itself in one pass instead of walking an
// index and fetching the summed columns row by row. An empty reader table leaves no group rows at
// all, which is fine because the insert trigger makes a group when its first reader arrives. syyj
// is kept in cents, the other three sums as they are, and NULL counts as 0. The columns and their
// rounding must stay equal to those in the readerlist triggers, or the totals drift from the first
// write on.
#define ZV_READER_KEPT_BUILD \
    "DELETE FROM readerlist_totals; INSERT INTO readerlist_totals (dzxb, dzlb, zt, n, syyj, bcjs, ljjs, cqcs) SELECT dzxb, dzlb, zt, count(*), ifnull(sum(round(syyj * 100)), 0), ifnull(sum(bcjs), 0), ifnull(sum(ljjs), 0), ifnull(sum(cqcs), 0) FROM reader NOT INDEXED GROUP BY dzxb, dzlb, zt; "
// The update trigger splits on whether the three keys stay the same. If they do, only the
// differences are added: syyj going from 20.00 to 15.50 adds 1550 - 2000 = -450. If they do not,
// the old group loses the reader's old figures, the new group is made with zeros where it is
// missing, and then gains the new figures. A group whose last reader leaves stays as a row with n
// = 0. Step 33 drops this update trigger and puts two in its place, so a change to the current
// behaviour belongs in a new step and not in this text.
#define ZV_READER_KEPT_TRIGGERS \
    "CREATE TRIGGER IF NOT EXISTS readerlist_totals_insert AFTER INSERT ON reader BEGIN INSERT INTO readerlist_totals (dzxb, dzlb, zt, n, syyj, bcjs, ljjs, cqcs) SELECT new.dzxb, new.dzlb, new.zt, 0, 0, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM readerlist_totals WHERE dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt); UPDATE readerlist_totals SET n = n + 1, syyj = syyj + ifnull(round(new.syyj * 100), 0), bcjs = bcjs + ifnull(new.bcjs, 0), ljjs = ljjs + ifnull(new.ljjs, 0), cqcs = cqcs + ifnull(new.cqcs, 0) WHERE dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt; END; " \
    "CREATE TRIGGER IF NOT EXISTS readerlist_totals_delete AFTER DELETE ON reader BEGIN UPDATE readerlist_totals SET n = n - 1, syyj = syyj - ifnull(round(old.syyj * 100), 0), bcjs = bcjs - ifnull(old.bcjs, 0), ljjs = ljjs - ifnull(old.ljjs, 0), cqcs = cqcs - ifnull(old.cqcs, 0) WHERE dzxb IS old.dzxb AND dzlb IS old.dzlb AND zt IS old.zt; END; " \
    "CREATE TRIGGER IF NOT EXISTS readerlist_totals_update AFTER UPDATE OF dzxb, dzlb, zt, syyj, bcjs, ljjs, cqcs ON reader WHEN old.dzxb IS NOT new.dzxb OR old.dzlb IS NOT new.dzlb OR old.zt IS NOT new.zt OR old.syyj IS NOT new.syyj OR old.bcjs IS NOT new.bcjs OR old.ljjs IS NOT new.ljjs OR old.cqcs IS NOT new.cqcs BEGIN UPDATE readerlist_totals SET syyj = syyj + ifnull(round(new.syyj * 100), 0) - ifnull(round(old.syyj * 100), 0), bcjs = bcjs + ifnull(new.bcjs, 0) - ifnull(old.bcjs, 0), ljjs = ljjs + ifnull(new.ljjs, 0) - ifnull(old.ljjs, 0), cqcs = cqcs + ifnull(new.cqcs, 0) - ifnull(old.cqcs, 0) WHERE old.dzxb IS new.dzxb AND old.dzlb IS new.dzlb AND old.zt IS new.zt AND dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt; UPDATE readerlist_totals SET n = n - 1, syyj = syyj - ifnull(round(old.syyj * 100), 0), bcjs = bcjs - ifnull(old.bcjs, 0), ljjs = ljjs - ifnull(old.ljjs, 0), cqcs = cqcs - ifnull(old.cqcs, 0) WHERE NOT (old.dzxb IS new.dzxb AND old.dzlb IS new.dzlb AND old.zt IS new.zt) AND dzxb IS old.dzxb AND dzlb IS old.dzlb AND zt IS old.zt; INSERT INTO readerlist_totals (dzxb, dzlb, zt, n, syyj, bcjs, ljjs, cqcs) SELECT new.dzxb, new.dzlb, new.zt, 0, 0, 0, 0, 0 WHERE NOT (old.dzxb IS new.dzxb AND old.dzlb IS new.dzlb AND old.zt IS new.zt) AND NOT EXISTS (SELECT 1 FROM readerlist_totals WHERE dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt); UPDATE readerlist_totals SET n = n + 1, syyj = syyj + ifnull(round(new.syyj * 100), 0), bcjs = bcjs + ifnull(new.bcjs, 0), ljjs = ljjs + ifnull(new.ljjs, 0), cqcs = cqcs + ifnull(new.cqcs, 0) WHERE NOT (old.dzxb IS new.dzxb AND old.dzlb IS new.dzlb AND old.zt IS new.zt) AND dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt; END; "

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zorvik {

// Installed databases are never rebuilt, so whatever a new program needs in
// the schema reaches them here. Append only, one line per step, numbered on
// from the last; never change a step that has shipped. Each step is
// idempotent and its object goes into data/schema.sql as well, so that a new
// database starts at the last number.
const std::vector<SchemaStep>& schemaSteps()
{
    // Numbers must rise down the list, since the last entry is taken as the program's version and
    // steps run in list order. IF NOT EXISTS looks at the name alone: a widened index therefore
    // gets a new name and the old one is dropped (step 14), while a trigger that keeps its name
    // has to be dropped first (step 33), or the old body would stay. Later steps build on earlier
    // ones: 28 drops reader_dzbh because 24 made the wider index, and 33 needs the table of 31. A
    // step may hold several statements, each ended by a semicolon.
    static const std::vector<SchemaStep> steps = {
        // {1, "CREATE INDEX IF NOT EXISTS name ON table (columns)"},
        // Rankings and category statistics.
        {1, "CREATE INDEX IF NOT EXISTS book_jccs ON book (jccs)"},
        {2, "CREATE INDEX IF NOT EXISTS book_figures ON book (tsbh, flh, tsjg, jccs, zt)"},
        {3, "CREATE INDEX IF NOT EXISTS book_registered ON book (djrq, flh, tsjg, jccs, zt, tsbh)"},
        {4, "CREATE INDEX IF NOT EXISTS qikan_jccs ON qikan (jccs)"},
        {5, "CREATE INDEX IF NOT EXISTS qikan_figures ON qikan (qkbh, flh, qkjg, jccs, zt)"},
        {6, "CREATE INDEX IF NOT EXISTS qikan_registered ON qikan (djrq, flh, qkjg, jccs, zt, qkbh)"},
        {7, "CREATE INDEX IF NOT EXISTS reader_ljjs ON reader (ljjs)"},
        {8, "CREATE INDEX IF NOT EXISTS reader_dzlb_ljjs ON reader (dzlb, ljjs)"},
        {9, "CREATE INDEX IF NOT EXISTS reader_dzbm_ljjs ON reader (dzbm, ljjs)"},
        {10, "CREATE INDEX IF NOT EXISTS reader_dzxb_ljjs ON reader (dzxb, ljjs)"},
        {11, "CREATE INDEX IF NOT EXISTS lentbook_jsrq_tsbh ON lentbook (jsrq, tsbh)"},
        {12, "CREATE INDEX IF NOT EXISTS lentqikan_jcrq_qkbh ON lentqikan (jcrq, qkbh)"},
        {13, "CREATE INDEX IF NOT EXISTS readerlent_tj_range ON readerlent_tj (jcrq, dzbh, jcsl)"},
        // The category filter's index, widened to cover the footer totals.
        {14, "DROP INDEX IF EXISTS book_flh; CREATE INDEX IF NOT EXISTS book_flh_sums ON book (flh, tsjg, jccs)"},
        {15, "DROP INDEX IF EXISTS qikan_flh; CREATE INDEX IF NOT EXISTS qikan_flh_sums ON qikan (flh, qkjg, jccs)"},
        // The loan browses' footers: the joins and the summed columns from the index.
        {16, "CREATE INDEX IF NOT EXISTS lentbook_footer ON lentbook (tsbh, dzbh, cqts, cqfk)"},
        {17, "CREATE INDEX IF NOT EXISTS lentqikan_footer ON lentqikan (qkbh, dzbh, cqts, cqfk)"},
        // The desks' initials lookup scans these instead of the item tables.
        {18, "CREATE INDEX IF NOT EXISTS book_pyjm ON book (pyjm); CREATE INDEX IF NOT EXISTS qikan_pyjm ON qikan (pyjm)"},
        // The deposit movements' net footer, of all readers or of one, from the index.
        {19, "DROP INDEX IF EXISTS chongzhi_dzbh; CREATE INDEX IF NOT EXISTS chongzhi_dzbh_czje ON chongzhi (dzbh, czje)"},
        // The loss browses' footers: the joins and the fine from the index.
        {20, "DROP INDEX IF EXISTS lostbook_tsbh; CREATE INDEX IF NOT EXISTS lostbook_footer ON lostbook (tsbh, dzbh, fkje)"},
        {21, "DROP INDEX IF EXISTS lostqikan_qkbh; CREATE INDEX IF NOT EXISTS lostqikan_footer ON lostqikan (qkbh, dzbh, fkje)"},
        // The overdue lists: open loans newest first, and their footers, from the index.
        {22, "CREATE INDEX IF NOT EXISTS lentbook_overdue ON lentbook (tszt, sfzx, id, yhrq, tsbh, dzbh)"},
        {23, "CREATE INDEX IF NOT EXISTS lentqikan_overdue ON lentqikan (qkzt, sfzx, id, yhrq, qkbh, dzbh)"},
        // The reader columns every loan, loss and overdue list shows, from the
        // index: without it the planner builds a temporary index of all
        // readers for each first screen.
        {24, "CREATE INDEX IF NOT EXISTS reader_dzbh_names ON reader (dzbh, dzxm, dzxb, dzlb, dzbm)"},
        // The overdue footers in item-number order, so that the items' index
        // is walked once instead of paged in and out of a small cache.
        {25, "CREATE INDEX IF NOT EXISTS lentbook_overdue_items ON lentbook (tszt, sfzx, tsbh, yhrq, dzbh); "
             "CREATE INDEX IF NOT EXISTS lentqikan_overdue_items ON lentqikan (qkzt, sfzx, qkbh, yhrq, dzbh)"},
        // Searches by a reader's name start from the few readers of that name.
        {26, "CREATE INDEX IF NOT EXISTS reader_dzxm ON reader (dzxm)"},
        // A copy built while steps 20-21 made the overdue indexes is past 21
        // without the loss footers: made here again, a no-op where they are.
        {27, "DROP INDEX IF EXISTS lostbook_tsbh; CREATE INDEX IF NOT EXISTS lostbook_footer ON lostbook (tsbh, dzbh, fkje); "
             "DROP INDEX IF EXISTS lostqikan_qkbh; CREATE INDEX IF NOT EXISTS lostqikan_footer ON lostqikan (qkbh, dzbh, fkje)"},
        // reader_dzbh_names begins with the number and serves every lookup
        // by it; the narrower index only cost each write to a reader.
        {28, "DROP INDEX IF EXISTS reader_dzbh"},
        // A loan's written-off flag is 0 or 1: one left empty by rows from
        // elsewhere is read as 0 and can no longer be written, so the one
        // open-loan test (status and flag 0) keeps its indexes and misses none.
        {29, "UPDATE lentbook SET sfzx = 0 WHERE sfzx IS NULL; UPDATE lentqikan SET sfzx = 0 WHERE sfzx IS NULL; "
             "CREATE TRIGGER IF NOT EXISTS lentbook_sfzx_insert AFTER INSERT ON lentbook WHEN new.sfzx IS NULL BEGIN UPDATE lentbook SET sfzx = 0 WHERE id = new.id; END; "
             "CREATE TRIGGER IF NOT EXISTS lentbook_sfzx_update AFTER UPDATE OF sfzx ON lentbook WHEN new.sfzx IS NULL BEGIN UPDATE lentbook SET sfzx = 0 WHERE id = new.id; END; "
             "CREATE TRIGGER IF NOT EXISTS lentqikan_sfzx_insert AFTER INSERT ON lentqikan WHEN new.sfzx IS NULL BEGIN UPDATE lentqikan SET sfzx = 0 WHERE id = new.id; END; "
             "CREATE TRIGGER IF NOT EXISTS lentqikan_sfzx_update AFTER UPDATE OF sfzx ON lentqikan WHEN new.sfzx IS NULL BEGIN UPDATE lentqikan SET sfzx = 0 WHERE id = new.id; END;"},
        // The footers of the whole lists and of each category or fine group,
        // kept current by triggers instead of walking a million rows: an
        // item's count, price and loans per classification number, each
        // loan table's joined count and sums (a loan counts once per item
        // and reader of its numbers, as the browse's joins count it), the
        // fines per kind, reason and way of payment. Built once here from
        // the tables as they stand. Their columns carry no NOT NULL: a
        // constraint that can abort makes every statement firing these
        // triggers keep a statement journal, which made an import 8x slower.
        {30, ZV_KEPT_TABLES ZV_KEPT_BUILD ZV_KEPT_TRIGGERS},
        // The reader lists' footers, of all readers and of each node of their
        // tree, kept the same way: the readers' count, deposits and loan
        // counters per sex, category and state.
        {31, ZV_READER_KEPT_TABLES ZV_READER_KEPT_BUILD ZV_READER_KEPT_TRIGGERS},
        // The reader tree's sex and state nodes list their readers in id
        // order from these: through (dzxb, ljjs) the first screen of one sex
        // sorted half a million readers first, and a rare state was looked
        // for through the whole table.
        {32, "CREATE INDEX IF NOT EXISTS reader_dzxb ON reader (dzxb); CREATE INDEX IF NOT EXISTS reader_zt ON reader (zt)"},
        // A lending, a return or a deposit writes a reader's counters and
        // leaves the group: its trigger is one statement, where step 31's
        // coded four into every such write (the engine codes a trigger into
        // each statement that fires it, and the program prepares each write
        // anew). A change of sex, category or state moves the reader's whole
        // figures between groups in a trigger of its own.
        {33, "DROP TRIGGER IF EXISTS readerlist_totals_update; "
             "CREATE TRIGGER IF NOT EXISTS readerlist_totals_update AFTER UPDATE OF dzxb, dzlb, zt ON reader WHEN old.dzxb IS NOT new.dzxb OR old.dzlb IS NOT new.dzlb OR old.zt IS NOT new.zt BEGIN UPDATE readerlist_totals SET n = n - 1, syyj = syyj - ifnull(round(old.syyj * 100), 0), bcjs = bcjs - ifnull(old.bcjs, 0), ljjs = ljjs - ifnull(old.ljjs, 0), cqcs = cqcs - ifnull(old.cqcs, 0) WHERE dzxb IS old.dzxb AND dzlb IS old.dzlb AND zt IS old.zt; INSERT INTO readerlist_totals (dzxb, dzlb, zt, n, syyj, bcjs, ljjs, cqcs) SELECT new.dzxb, new.dzlb, new.zt, 0, 0, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM readerlist_totals WHERE dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt); UPDATE readerlist_totals SET n = n + 1, syyj = syyj + ifnull(round(new.syyj * 100), 0), bcjs = bcjs + ifnull(new.bcjs, 0), ljjs = ljjs + ifnull(new.ljjs, 0), cqcs = cqcs + ifnull(new.cqcs, 0) WHERE dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt; END; "
             "CREATE TRIGGER IF NOT EXISTS readerlist_totals_counters AFTER UPDATE OF syyj, bcjs, ljjs, cqcs ON reader WHEN old.dzxb IS new.dzxb AND old.dzlb IS new.dzlb AND old.zt IS new.zt AND (old.syyj IS NOT new.syyj OR old.bcjs IS NOT new.bcjs OR old.ljjs IS NOT new.ljjs OR old.cqcs IS NOT new.cqcs) BEGIN UPDATE readerlist_totals SET syyj = syyj + ifnull(round(new.syyj * 100), 0) - ifnull(round(old.syyj * 100), 0), bcjs = bcjs + ifnull(new.bcjs, 0) - ifnull(old.bcjs, 0), ljjs = ljjs + ifnull(new.ljjs, 0) - ifnull(old.ljjs, 0), cqcs = cqcs + ifnull(new.cqcs, 0) - ifnull(old.cqcs, 0) WHERE dzxb IS new.dzxb AND dzlb IS new.dzlb AND zt IS new.zt; END;"},
        // The lists sorted by title read their keys in that order from these
        // instead of sorting a million titles in memory (1.6 s and 83 MB
        // more on a million books; 0.23 s from the index).
        {34, "CREATE INDEX IF NOT EXISTS book_tsmc ON book (tsmc); CREATE INDEX IF NOT EXISTS qikan_qkmc ON qikan (qkmc)"},
    };
    // The list is built on the first call and lives until the program ends, so callers may keep
    // the reference, and programSchemaVersion() and upgradeSchema() see the same steps.
    return steps;
}

// Refills all the kept totals from the tables as they stand. The triggers only add and subtract,
// so a total that has gone wrong stays wrong by the same amount until this runs. The tables of
// steps 30 and 31 must exist already, and the script should run inside a transaction, because
// between a DELETE and its INSERT a table is empty. The two macros join into one string literal,
// so the pointer stays valid and is not to be freed. The same text is part of steps 30 and 31: an
// edit to either macro changes those steps too.
const char* keptTotalsBuild() { return ZV_KEPT_BUILD ZV_READER_KEPT_BUILD; }

// The number a database has once every step has run: 34 with the list as it stands. It follows
// from the list, so adding a step raises it and no second constant has to be kept in line.
int programSchemaVersion()
{
    const auto& steps = schemaSteps();
    // back() on an empty vector is undefined, hence the test; 0 is also what a database without
    // any step reports.
    return steps.empty() ? 0 : steps.back().version;
}

// user_version is an integer that SQLite keeps in the header of the database file. It is 0 until
// something sets it, so a database that was never numbered counts as having had no step and gets
// the whole list. The value is read from the file at each call and not remembered, which is why
// upgradeSchema() can call this a second time inside its transaction and see what another process
// has written in between.
int schemaVersionOf(Database& db) { return scalar(db, QStringLiteral("PRAGMA user_version")).toInt(); }

namespace {

// The rule of programSchemaVersion() for a list passed in. It reads the last entry and does not
// look for the highest number, so it depends on the rising order of the list.
int lastVersion(const std::vector<SchemaStep>& steps) { return steps.empty() ? 0 : steps.back().version; }

// Stops the upgrade when the database has had steps that this list does not know. There is no way
// back down: the steps only lead forward, and going on would leave the database with a number
// lower than its real state. An equal or lower number passes without effect. The caller gets a
// DbError whose message gives both numbers and asks the user to take the newer program.
void refuseNewer(int found, int known)
{
    // With 34 known, 35 is refused while 34 and below pass. The found number fills %1 and the
    // known one %2, in the order of the arg() calls.
    if (found > known)
        throw DbError(QStringLiteral("数据库文件来自较新版本的程序（数据库版本 %1，本程序只认识到版本 %2），"
                                     "不能用本程序打开，请使用新版本的程序！")
                          .arg(found)
                          .arg(known));
}

} // namespace

// The form for the program's own list. The target number comes from the same list as the steps, so
// the two cannot disagree.
void upgradeSchema(Database& db) { upgradeSchema(db, schemaSteps()); }

// Works in two rounds: a check without a transaction, which is all that a current database needs,
// and then the real work with the number read again inside one. Either all missing steps and the
// new number are committed together or none of them is, so after a failure the next start begins
// again from the old number. Errors leave as DbError, from refuseNewer() or from a step. The list
// may be empty: the target is then 0, a database at 0 returns at once and any higher one is
// refused.
void upgradeSchema(Database& db, const std::vector<SchemaStep>& steps)
{
    // Also the number written at the end, so a finished upgrade makes the next call return early.
    const int target = lastVersion(steps);
    // This first reading only decides whether there is anything to do. It can be out of date a
    // moment later, so the steps are not chosen by it.
    int version = schemaVersionOf(db);
    // Comes before the equality test and before the transaction, so a database of a newer program
    // is turned away without a write being tried.
    refuseNewer(version, target);
    // Higher numbers have thrown already, so past this line the version is below the target. The
    // usual start of the program ends here, without waiting for other writers and without the
    // memory clean-up at the end.
    if (version == target)
        return;
    // One transaction holds all the steps and the number. SQLite treats CREATE, DROP and the write
    // of user_version like any other change, so they belong to the transaction too. An exception
    // thrown below leaves the method before commit() is reached, and the error message further
    // down relies on that when it tells the user that nothing was changed.
    Transaction t(db);
    // Read again under the write lock: another copy may have upgraded it.
    version = schemaVersionOf(db);
    // The other copy may have been a newer program, so the second reading needs the same test. If
    // it was a program with this same list, the version now equals the target: the loop skips
    // every step and the same number is written once more, which changes nothing.
    refuseNewer(version, target);
    // The steps run in list order, each seeing what the ones before it made. Step 30, for example,
    // counts the loans after step 29 has filled their empty flags, and step 33 replaces a trigger
    // that step 31 has just created.
    for (const SchemaStep& step : steps) {
        // version keeps its starting value through the whole loop and is not moved on after each
        // step. A database at 31 skips 1 to 31 and runs 32, 33 and 34. A step inserted in the
        // middle with a number already passed would be skipped here on every installed database,
        // so new ones go at the end with a higher number.
        if (step.version <= version)
            continue;
        // The try block surrounds one step and not the loop, so that the message can name the step
        // that failed.
        try {
            // A step can hold several statements, and trigger bodies have semicolons of their own,
            // so the text goes to execScript() whole and is not cut up here. The steps are plain
            // char strings and are read as UTF-8.
            db.execScript(QString::fromUtf8(step.sql));
        } catch (const DbError& e) {
            // Replaces the engine's error with one that names the step and keeps the engine's own
            // text at the end. The number is filled in first and the text last, so a percent sign
            // with a digit inside the engine's text is not taken for a place to fill. Throwing
            // from here also skips the writing of the number and the commit, so steps that had
            // succeeded in this run are given up along with the failed one.
            throw DbError(QStringLiteral("数据库结构升级到版本 %1 时失败，数据库未作任何改动：%2")
                              .arg(step.version)
                              .arg(e.text()));
        }
    }
    db.execScript(QStringLiteral("PRAGMA user_version = %1").arg(target));
    // Until here the write lock is held, so other copies that want to write have to wait, which
    // can take a while when large tables get their indexes. The memory clean-up follows the
    // commit, so it adds nothing to that wait and its failure could not undo the upgrade.
    t.commit();
    // An index built over a large table filled the page cache with pages no
    // list reads and left the memory of its sort with the allocator.
    db.execScript(QStringLiteral("PRAGMA shrink_memory"));
#ifdef __GLIBC__
    // shrink_memory makes SQLite release what it can, but glibc may keep the freed blocks for
    // later use; this call asks it to return them to the system. It has to come second, since
    // before the release there would be little to return. The argument 0 keeps no extra room at
    // the top of the heap. The function belongs to glibc, hence the #ifdef here and around its
    // header: other platforms stop at shrink_memory.
    malloc_trim(0);
#endif
}

} // namespace zorvik
