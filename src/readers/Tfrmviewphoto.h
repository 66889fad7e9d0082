#pragma once

#include <QDialog>
#include <QImage>

class QLabel;

namespace zorvik {

// "查看图片大图": a picture of another window, enlarged.
class Tfrmviewphoto : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmviewphoto(QWidget* parent = nullptr);
    void setPicture(const QImage& image);
    QLabel* Image1;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QImage image_;
};

} // namespace zorvik
