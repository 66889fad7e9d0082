#include "shared/ui/EditorFields.h"

#include "shared/TDM.h"
#include "shared/ui/DialogKeys.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace zorvik {

QLineEdit* makeLineEdit(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    noSilentCut(e);
    return e;
}

QComboBox* makeComboBox(QWidget* parent, const QString& name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    noSilentCut(c->lineEdit());
    return c;
}

QToolButton* makePickButton(QWidget* parent, const QString& name, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("…"));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QWidget* withPickButton(QWidget* field, QToolButton* button)
{
    auto* w = new QWidget(field->parentWidget());
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    field->setParent(w);
    h->addWidget(field, 1);
    button->setParent(w);
    h->addWidget(button);
    return w;
}

void fillComboList(QComboBox* box, const QString& column, const QString& table)
{
    const QString text = box->currentText();
    box->clear();
    Query& q = DM->FDQuery9;
    q.close();
    q.setSql(QStringLiteral("SELECT %1 AS v FROM %2 ORDER BY id").arg(column, table));
    q.clearParams();
    q.open();
    for (; !q.eof(); q.next())
        box->addItem(q.text(QStringLiteral("v")));
    q.close();
    box->setCurrentText(text);
}

bool digitKeyAllowed(const QString& typed, bool money)
{
    if (typed.isEmpty())
        return true;
    const QChar c = typed.at(0);
    if (!c.isPrint())
        return true;
    return (c >= u'0' && c <= u'9') || (money && c == u'.');
}

} // namespace zorvik
