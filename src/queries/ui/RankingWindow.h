/*
 * Declares the window that takes its columns, texts and query from a RankingMember, with thin
 * subclasses that only supply the definition.
 */
#pragma once

#include "queries/ui/StatisticsWindow.h"

class QLineEdit;

namespace zorvik {

struct RankingMember;

// A ranking of loans, over all time or a date range, cut to the first N rows
// (Edtpaiming); one class driven by its member's definition.
class RankingWindow : public StatisticsWindow {
    Q_OBJECT
public:
    RankingWindow(const RankingMember& member, QWidget* parent);

    QLineEdit* Edtpaiming;
    const RankingMember& member() const { return member_; }

    void BtnSearchClick() override;
    void BtnExportClick() override;
    void BtnPrintClick() override;

protected:
    void FormShow() override;
    // Acts on the limit box only and hands each event on to the base class.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Expects a limit already parsed: the search button turns away empty and zero text first.
    void rank(qint64 limit);
    // A reference, read again on each ranking, export and print, so the definition must outlive
    // the window; a temporary given to the constructor would dangle.
    const RankingMember& member_;
};

class Tfrmviewbooklentcs : public RankingWindow {
    Q_OBJECT
public:
    explicit Tfrmviewbooklentcs(QWidget* parent = nullptr);
};

class Tfrmviewqikanlentcs : public RankingWindow {
    Q_OBJECT
public:
    explicit Tfrmviewqikanlentcs(QWidget* parent = nullptr);
};

class Tfrmviewreaderlentcount : public RankingWindow {
    Q_OBJECT
public:
    explicit Tfrmviewreaderlentcount(QWidget* parent = nullptr);
};

class Tfrmviewreaderlb_lentcount : public RankingWindow {
    Q_OBJECT
public:
    explicit Tfrmviewreaderlb_lentcount(QWidget* parent = nullptr);
};

class Tfrmviewreaderdept_lentcount : public RankingWindow {
    Q_OBJECT
public:
    explicit Tfrmviewreaderdept_lentcount(QWidget* parent = nullptr);
};

class Tfrmviewreadersex_lentcount : public RankingWindow {
    Q_OBJECT
public:
    explicit Tfrmviewreadersex_lentcount(QWidget* parent = nullptr);
};

} // namespace zorvik
