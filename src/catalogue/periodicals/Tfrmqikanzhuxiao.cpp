/*
 * Sets up the shared single and batch withdrawal dialogs for periodicals. The single dialog also
 * gives names to the base's labels 0 to 5, which works because the base is constructed before
 * these members.
 */
#include "catalogue/periodicals/Tfrmqikanzhuxiao.h"

#include "catalogue/ui/CatalogueKinds.h"

namespace zorvik {

Tfrmqikanzhuxiao::Tfrmqikanzhuxiao(QWidget* parent, std::function<void()> refreshList)
    : SingleWithdrawalDialog(qikanKind(), parent, std::move(refreshList)),
      Lblqkbh(label(0)), Lblqkmc(label(1)), Lblzhubian(label(2)), Lblcbs(label(3)), Lblissn(label(4)), Lblqkzt(label(5))
{
}

Tfrmqikanzhuxiao_qikaninfo::Tfrmqikanzhuxiao_qikaninfo(QWidget* parent, std::function<void()> refreshList)
    : BatchWithdrawalDialog(qikanKind(), parent, std::move(refreshList))
{
}

} // namespace zorvik
