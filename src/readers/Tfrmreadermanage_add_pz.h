#pragma once

#include "readers/Camera.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace zorvik {

// "摄像头照相": takes a reader's photo with a webcam and hands it to the
// reader editor that opened it: the picture into the editor's `Image1`,
// "pz.bmp" into its `Lblphototype`, and the file pic/pztemp.bmp.
class Tfrmreadermanage_add_pz : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmreadermanage_add_pz(QWidget* editor = nullptr);
    ~Tfrmreadermanage_add_pz() override;

    QComboBox* Cmbspsb;
    QGroupBox* GroupBox1;
    QLabel* Panel1; // "没有图像", under the live picture
    QLabel* VideoWindow; // the live picture
    QGroupBox* GroupBox2;
    QLabel* img1;
    QWidget* shp1;
    QLabel* Lblhint;
    QLabel* img2;
    QPushButton* BtnPaiZhao;
    QPushButton* BtnJieQu;
    QPushButton* BtnSave;
    QPushButton* BtnClear;
    QPushButton* BtnExit;

    QImage grabbed() const { return frame_; }
    QImage cutOut() const { return cutOut_; }

public slots:
    void CmbspsbChange();
    void BtnPaiZhaoClick();
    void BtnJieQuClick();
    void BtnSaveClick();
    void BtnClearClick();
    void BtnExitClick();
    void done(int r) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void cameraFailed(const QString& text);
    void showLive(bool playing);
    void handOver(const QImage& picture);

    QPointer<QWidget> editor_;
    std::unique_ptr<Camera> camera_;
    QList<VideoInput> inputs_;
    QImage frame_;
    QImage cutOut_;
    bool dragging_ = false;
    QPoint dragFrom_;
};

// The reader editor's "照相": opens the capture window over the editor.
void openCameraCapture(QWidget* editor);

} // namespace zorvik
