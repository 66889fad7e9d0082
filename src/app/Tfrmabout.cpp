/*
 * Builds a small fixed-width box with the program's name, version and purpose, all in the
 * constructor; its OK button accepts the dialog.
 */
#include "app/Tfrmabout.h"

#include "app/ui/PictureBand.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorvik {

Tfrmabout::Tfrmabout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmabout"));
    setWindowTitle(QStringLiteral("关于本软件"));
    // This call replaces the whole set of flags, so the title bar offers a close button but no
    // minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* name = new QLabel(QStringLiteral("岚舟图书管理系统"));
    name->setObjectName(QStringLiteral("LblName"));
    QFont f = name->font();
    // Scaled from the font in use rather than set outright: 9 points become 13.5.
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    name->setFont(f);
    auto* version = new QLabel(QStringLiteral("V2.0"));
    version->setObjectName(QStringLiteral("LblVersion"));
    auto* text = new QLabel(QStringLiteral("图书、期刊、读者的编目、借阅、归还、罚款与统计查询。"));
    text->setWordWrap(true);
    for (QLabel* l : {name, version, text})
        l->setAlignment(Qt::AlignCenter);

    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok);
    ok->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定(&O)"));
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(18, 14, 18, 14);
    inner->setSpacing(8);
    inner->addWidget(name);
    inner->addWidget(version);
    inner->addWidget(text);
    inner->addWidget(ok);
    auto* top = new QVBoxLayout(this);
    // No margin here, so the picture band reaches the window's edges; the text keeps its own
    // margins from the inner layout.
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new PictureBand(QStringLiteral("V2.0")));
    top->addLayout(inner);
    setFixedWidth(380);
}

} // namespace zorvik
