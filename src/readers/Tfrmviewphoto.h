#pragma once

#include <QDialog>
#include <QImage>

namespace zorvik {

class PhotoBox;

// "查看图片大图": a picture of another window, enlarged or reduced to the
// window with its proportions kept. A click on it or Esc closes it.
class Tfrmviewphoto : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmviewphoto(QWidget* parent = nullptr);
    void setPicture(const QImage& image);
    PhotoBox* Image1;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

} // namespace zorvik
