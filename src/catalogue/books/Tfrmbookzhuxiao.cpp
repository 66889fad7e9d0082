/*
 * Sets up the shared single and batch withdrawal dialogs for books and passes the list refresh on
 * to them.
 */
#include "catalogue/books/Tfrmbookzhuxiao.h"

#include "catalogue/ui/CatalogueKinds.h"

namespace zorvik {

// The labels are taken by position from the base class, which is constructed first; the numbers
// must follow its order.
Tfrmbookzhuxiao::Tfrmbookzhuxiao(QWidget* parent, std::function<void()> refreshList)
    : SingleWithdrawalDialog(bookKind(), parent, std::move(refreshList)),
      Lbltsbh(label(0)), Lbltsmc(label(1)), Lblwriter(label(2)), Lblcbs(label(3)), Lblisbn(label(4)), Lbltszt(label(5))
{
}

Tfrmbookzhuxiao_bookinfo::Tfrmbookzhuxiao_bookinfo(QWidget* parent, std::function<void()> refreshList)
    : BatchWithdrawalDialog(bookKind(), parent, std::move(refreshList))
{
}

} // namespace zorvik
