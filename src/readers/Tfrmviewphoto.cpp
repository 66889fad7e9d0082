#include "readers/Tfrmviewphoto.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace zorvik {

Tfrmviewphoto::Tfrmviewphoto(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrmviewphoto"));
    setWindowTitle(QStringLiteral("查看图片大图"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(200, 200);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(Image1);
    resize(640, 480);
}

void Tfrmviewphoto::setPicture(const QImage& image)
{
    image_ = image;
    if (!image.isNull())
        resize(std::min(image.width() + 8, 1000), std::min(image.height() + 8, 750));
    resizeEvent(nullptr);
}

void Tfrmviewphoto::resizeEvent(QResizeEvent* e)
{
    if (e)
        QDialog::resizeEvent(e);
    if (!image_.isNull())
        Image1->setPixmap(QPixmap::fromImage(image_).scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace zorvik
