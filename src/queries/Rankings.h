#pragma once

#include <QString>
#include <QVector>

namespace zorvik {

class Database;

// One column of a ranking's grid and what its footer shows.
struct RankingColumn {
    enum Footer { None, Count, Sum };
    QString field;
    QString caption;
    int width = 80;
    bool leftAligned = false;
    bool money = false;
    Footer footer = None;
};

// A member of the ranking family: the window's texts and its two statements
// (":n" the limit, ":d1"/":d2" the range, yyyy-mm-dd text).
struct RankingMember {
    QString window;        // "Tfrmviewbooklentcs"
    QString caption;       // "图书借出次数排名"
    QString subject;       // "图书借出次数"
    QString limitLabel;    // "借出次数 前："
    QString rangeRadio;    // Rad1
    QString allTimeRadio;  // Rad2
    QString exportCaption; // "导出Excel(&E)"
    QString templateName;  // "booklentcs"
    QString titleFormat;   // "借出次数在前%1名的图书"
    QString datePrefix;    // "统计时间段：从 "
    int minimumWidth = 760;
    QVector<RankingColumn> columns;
    QString allTimeSql;
    QString rangeSql;
    bool closesScratchQuery = false; // the first three also close FDQuery9
};

const RankingMember& bookRanking();
const RankingMember& qikanRanking();
const RankingMember& readerRanking();
const RankingMember& readerCategoryRanking();
const RankingMember& readerDepartmentRanking();
const RankingMember& readerSexRanking();
QVector<const RankingMember*> rankingMembers();

// N as typed: digits only (anything else is dropped), leading zeros ignored;
// a number too long for the engine means every row.
enum class RankingLimit { Ok, Empty, Zero };
RankingLimit parseRankingLimit(const QString& text, qint64* n);

struct RankingRequest {
    qint64 limit = 10;
    bool range = false; // false: all time
    QString from, to;   // yyyy-mm-dd, both days included
};

// Runs the member's ranking into the scratch table rankingTable(), its rows in
// ranking order (ties as the engine returns them). Errors are thrown (DbError).
void runRanking(Database& db, const RankingMember& member, const RankingRequest& request);
QString rankingTable();
// What a grid shows of the last ranking: its rows with "id" their place.
QString rankingGridSql();
void dropRankingTable(Database& db);

// Meo_title and Meo_date of a print.
QString rankingTitle(const RankingMember& member, const QString& limitText);
QString rankingDateLine(const RankingMember& member, bool range, const QString& from, const QString& to);

} // namespace zorvik
