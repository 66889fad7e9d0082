/*
 * Shows live pictures from a webcam, keeps one as a still, lets the operator cut a portrait out of
 * it, and passes the whole still or the portrait to the editor that opened the window. Choosing a
 * source starts the camera; grabbing fills frame_, and cutting makes cutOut_ from frame_ and the
 * place of the draggable frame shp1. Of img1 and img2, the one not hidden decides what saving
 * hands over, so grabbing and cutting switch the two together. The camera is stopped before
 * another source starts, after a failure, on closing and on destruction.
 */
#include "readers/Tfrmreadermanage_add_pz.h"

#include "readers/CameraPhoto.h"
#include "readers/ui/PhotoBox.h"
#include "shared/Environment.h"
#include "shared/ui/Messages.h"
#include "shared/ui/ModalRunner.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace zorvik {

namespace {

template <class T> T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The crop frame: a lime dash-dot-dot outline, clear inside.
class CropFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The pen is 2 wide and centred on its line, so the rectangle is drawn one pixel in; on the
    // very edge part of the outline would be clipped.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(QColor(0, 255, 0), 2, Qt::DashDotDotLine));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

const QRect Img1Place(9, 16, 320, 240);

void message(QWidget* parent, const QString& text) { info(parent, text, QStringLiteral("提醒")); }

} // namespace

Tfrmreadermanage_add_pz::Tfrmreadermanage_add_pz(QWidget* editor)
    : QDialog(editor), editor_(editor), camera_(makeCamera())
{
    setObjectName(QStringLiteral("Tfrmreadermanage_add_pz"));
    setWindowTitle(QStringLiteral("摄像头照相"));
    setFixedSize(696, 310);

    auto* source = new QLabel(QStringLiteral("视频来源："), this);
    source->setGeometry(10, 11, 70, 22);
    Cmbspsb = named(new QComboBox(this), "Cmbspsb");
    Cmbspsb->setGeometry(80, 9, 206, 26);

    // Each row holds the address of the member to fill, so one loop creates, places and connects
    // the buttons. With x starting at 296 and a step of 80, the fifth button spans 616 to 692,
    // just inside the window's 696.
    const struct {
        QPushButton** button;
        const char* name;
        const char* text;
        void (Tfrmreadermanage_add_pz::*slot)();
    } buttons[] = {
        {&BtnPaiZhao, "BtnPaiZhao", "拍照(&P)", &Tfrmreadermanage_add_pz::BtnPaiZhaoClick},
        {&BtnJieQu, "BtnJieQu", "截取(&X)", &Tfrmreadermanage_add_pz::BtnJieQuClick},
        {&BtnSave, "BtnSave", "保存(&S)", &Tfrmreadermanage_add_pz::BtnSaveClick},
        {&BtnClear, "BtnClear", "清除(&D)", &Tfrmreadermanage_add_pz::BtnClearClick},
        {&BtnExit, "BtnExit", "退出(&C)", &Tfrmreadermanage_add_pz::BtnExitClick},
    };
    int x = 296;
    for (const auto& b : buttons) {
        *b.button = named(new QPushButton(QString::fromUtf8(b.text), this), b.name);
        (*b.button)->setGeometry(x, 8, 76, 28);
        (*b.button)->setAutoDefault(false);
        connect(*b.button, &QPushButton::clicked, this, b.slot);
        x += 80;
    }

    GroupBox1 = named(new QGroupBox(QStringLiteral("实时画面"), this), "GroupBox1");
    GroupBox1->setGeometry(8, 42, 337, 264);
    Panel1 = named(new QLabel(QStringLiteral("没有图像"), GroupBox1), "Panel1");
    Panel1->setGeometry(9, 17, 318, 238);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setAutoFillBackground(true);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    Panel1->setPalette(black);
    VideoWindow = named(new QLabel(GroupBox1), "VideoWindow");
    VideoWindow->setGeometry(Panel1->geometry());
    VideoWindow->setAlignment(Qt::AlignCenter);
    VideoWindow->setAutoFillBackground(true);
    VideoWindow->setPalette(black);
    VideoWindow->hide();

    GroupBox2 = named(new QGroupBox(QStringLiteral("采集结果"), this), "GroupBox2");
    GroupBox2->setGeometry(351, 42, 338, 264);
    img1 = named(new QLabel(GroupBox2), "img1");
    img1->setGeometry(Img1Place);
    img1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    img2 = named(new QLabel(GroupBox2), "img2");
    // Centred on the still: 9 + (320 - 180) / 2 = 79 and 16 + (240 - 220) / 2 = 26, the same spot
    // and size as the crop frame's first place.
    img2->setGeometry(Img1Place.x() + (Img1Place.width() - 180) / 2, Img1Place.y() + (Img1Place.height() - 220) / 2,
                      180, 220);
    img2->setAlignment(Qt::AlignCenter);
    shp1 = named(new CropFrame(GroupBox2), "shp1");
    shp1->setGeometry(Img1Place.x() + 70, Img1Place.y() + 10, 180, 220);
    shp1->setCursor(Qt::SizeAllCursor);
    shp1->installEventFilter(this);
    Lblhint = named(new QLabel(QStringLiteral("(可以拖动截图框截取图像)"), GroupBox2), "Lblhint");
    Lblhint->setStyleSheet(QStringLiteral("color: red;"));
    Lblhint->setAutoFillBackground(true);
    Lblhint->adjustSize();
    Lblhint->move(GroupBox2->width() - Lblhint->width() - 10, 0);

    shp1->hide();
    Lblhint->hide();
    img2->hide();

    // Failures are handled once the camera has left its own call.
    connect(camera_.get(), &Camera::failed, this, &Tfrmreadermanage_add_pz::cameraFailed, Qt::QueuedConnection);
    connect(camera_.get(), &Camera::frameShown, this, [this](const QImage& frame) {
        if (frame.isNull())
            VideoWindow->clear();
        else
            VideoWindow->setPixmap(QPixmap::fromImage(
                frame.scaled(VideoWindow->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    });
    inputs_ = camera_->videoInputs();
    {
        const QSignalBlocker quiet(Cmbspsb);
        for (const VideoInput& in : inputs_)
            Cmbspsb->addItem(in.name);
    }
    connect(Cmbspsb, &QComboBox::currentIndexChanged, this, &Tfrmreadermanage_add_pz::CmbspsbChange);
    if (!inputs_.isEmpty()) {
        Cmbspsb->setCurrentIndex(0);
        // The first entry is already current after the filling, so setCurrentIndex emits nothing
        // and the camera has to be started by this direct call.
        CmbspsbChange();
    }
}

Tfrmreadermanage_add_pz::~Tfrmreadermanage_add_pz() { camera_->stop(); }

// The combo box and inputs_ share one order, so the index picks the source. With no entry chosen
// the index is -1: the camera stays stopped and the notice replaces the live picture.
void Tfrmreadermanage_add_pz::CmbspsbChange()
{
    camera_->stop();
    const int i = Cmbspsb->currentIndex();
    if (i < 0 || i >= inputs_.size()) {
        showLive(false);
        return;
    }
    showLive(true);
    camera_->start(inputs_.at(i));
}

void Tfrmreadermanage_add_pz::showLive(bool playing)
{
    VideoWindow->setVisible(playing);
    Panel1->setVisible(!playing);
}

void Tfrmreadermanage_add_pz::cameraFailed(const QString& text)
{
    camera_->stop();
    showLive(false);
    message(this, QStringLiteral("摄像头出错：%1").arg(text));
}

void Tfrmreadermanage_add_pz::BtnPaiZhaoClick()
{
    // A photo handed over before stays until the editor's save takes it.
    QDir().mkpath(programPath(QStringLiteral("pic")));
    if (!camera_->isActive())
        return;
    const QImage frame = camera_->currentFrame();
    if (frame.isNull())
        return;
    // The still is kept at the size the camera gave; only the pixmap for img1 is scaled, so
    // cutting and saving do not lose detail to the display size.
    frame_ = frame;
    const QSize shown = frame.size() * shownScale(frame.size(), img1->size());
    img1->setPixmap(QPixmap::fromImage(frame.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    img1->show();
    shp1->show();
    shp1->raise();
    Lblhint->show();
    img2->hide();
}

bool Tfrmreadermanage_add_pz::eventFilter(QObject* o, QEvent* e)
{
    if (o != shp1)
        return QDialog::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton) {
            dragging_ = true;
            dragFrom_ = m->position().toPoint();
        }
        return true;
    }
    case QEvent::MouseMove: {
        if (!dragging_)
            return true;
        // The mouse position is relative to shp1, so adding its place and taking off dragFrom_
        // keeps the grabbed point under the pointer. With shp1 at (79, 26), grabbed at (10, 10)
        // and the pointer now at (30, 10), the frame goes to (99, 26).
        const QPoint to = shp1->pos() + static_cast<QMouseEvent*>(e)->position().toPoint() - dragFrom_;
        const QRect area = img1->geometry();
        // Keeps the frame inside the still: x from 9 to 9 + 320 - 180 - 1 = 148, y from 16 to 16 +
        // 240 - 220 - 1 = 35.
        shp1->move(std::clamp(to.x(), area.left(), area.left() + area.width() - shp1->width() - 1),
                   std::clamp(to.y(), area.top(), area.top() + area.height() - shp1->height() - 1));
        return true;
    }
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return true;
    default:
        return QDialog::eventFilter(o, e);
    }
}

void Tfrmreadermanage_add_pz::BtnJieQuClick()
{
    if (frame_.isNull()) {
        message(this, QStringLiteral("还没有采集有照片，无法截取！"));
        return;
    }
    // Measured from the corner of img1 and in display pixels, not frame pixels, which is why the
    // size of img1 goes along with it. In its first place the frame gives (70, 10), 180 by 220.
    const QRect crop(shp1->pos() - img1->pos(), shp1->size());
    cutOut_ = cutOutPortrait(frame_, img1->size(), crop);
    img2->setPixmap(QPixmap::fromImage(cutOut_).scaled(img2->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    img1->hide();
    shp1->hide();
    img2->show();
}

void Tfrmreadermanage_add_pz::BtnSaveClick()
{
    // isHidden is true only for a widget that was itself hidden, so img1 counts as chosen from the
    // start and saving before any grab ends in the message about the missing photo.
    const bool whole = !img1->isHidden() && img2->isHidden();
    const bool portrait = !img2->isHidden() && img1->isHidden();
    if (whole && frame_.isNull()) {
        message(this, QStringLiteral("还没有采集照片！"));
        return;
    }
    if (portrait && cutOut_.isNull()) {
        message(this, QStringLiteral("还没有截取有照片！"));
        return;
    }
    if (whole)
        handOver(frame_);
    else if (portrait)
        handOver(cutOut_);
    else
        accept();
}

// The file is written first: when that fails, the editor keeps its picture and the window stays
// open. editor_ is null when no editor was given or it has been destroyed; then only the file is
// written.
void Tfrmreadermanage_add_pz::handOver(const QImage& picture)
{
    QString why;
    if (!writePendingPhoto(picture, &why)) {
        message(this, QStringLiteral("照片保存失败：%1").arg(why));
        return;
    }
    if (editor_) {
        if (auto* image = editor_->findChild<QLabel*>(QStringLiteral("Image1")))
            showPicture(image, picture);
        if (auto* type = editor_->findChild<QLabel*>(QStringLiteral("Lblphototype")))
            type->setText(QStringLiteral("pz.bmp"));
    }
    accept();
}

// img1 and img2 keep their visibility, so a save after this finds a null image and answers with
// the message that fits the view. The camera runs on.
void Tfrmreadermanage_add_pz::BtnClearClick()
{
    frame_ = QImage();
    cutOut_ = QImage();
    img1->clear();
    img2->clear();
    shp1->hide();
    Lblhint->hide();
}

void Tfrmreadermanage_add_pz::BtnExitClick() { reject(); }

// accept and reject both end here, so the camera stops whether or not a photo was handed over.
void Tfrmreadermanage_add_pz::done(int r)
{
    camera_->stop();
    QDialog::done(r);
}

void openCameraCapture(QWidget* editor)
{
    Tfrmreadermanage_add_pz window(editor);
    runModal(&window);
}

} // namespace zorvik
