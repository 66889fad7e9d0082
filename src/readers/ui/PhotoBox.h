#pragma once

#include <QImage>
#include <QLabel>

namespace zorvik {

// A reader's photo on screen: keeps the whole picture and shows it centred,
// scaled to fit with its proportions kept.
class PhotoBox : public QLabel {
    Q_OBJECT
public:
    explicit PhotoBox(QWidget* parent = nullptr);
    QImage picture() const { return picture_; }
    void setPicture(const QImage& image);
    bool isEmpty() const { return picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage picture_;
};

// Shows a picture in a label of another window: in full in a PhotoBox, as a
// pixmap in any other label.
void showPicture(QLabel* label, const QImage& image);

} // namespace zorvik
