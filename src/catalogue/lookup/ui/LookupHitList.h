#pragma once

#include "catalogue/lookup/LookupEngine.h"
#include "catalogue/lookup/LookupHttp.h"

#include <QDialog>
#include <optional>

class QToolButton;
class QTreeWidget;

namespace zorvik {

// The hit list of a lookup: "图书资料选择" (Tfrmbookmanage_add_select_isbn_2)
// or "期刊资料选择" (Tfrmqikanmanage_add_select_issn). Choosing a row fetches
// its record through the lookup's fetch, then closes.
class LookupHitList : public QDialog {
    Q_OBJECT
public:
    LookupHitList(LookupKind kind, const QList<LookupHit>& hits, HitFetch fetch, QWidget* parent = nullptr);

    // A book fetch that failed ends the lookup with its error.
    const std::optional<LookupError>& failure() const { return failure_; }

    QToolButton* TBtnSelect = nullptr;
    QToolButton* TBtnClose = nullptr;
    QTreeWidget* LV1 = nullptr;

public slots:
    void TBtnSelectClick();
    void TBtnCloseClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    LookupKind kind_;
    HitFetch fetch_;
    std::optional<LookupError> failure_;
};

} // namespace zorvik
