#include "readers/QtCamera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>

namespace zorvik {

QtCamera::QtCamera() : session_(std::make_unique<QMediaCaptureSession>()) {}

QtCamera::~QtCamera() { stopInput(); }

QList<VideoInput> QtCamera::videoInputs()
{
    QList<VideoInput> out;
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
        out << VideoInput{d.id(), d.description()};
    return out;
}

bool QtCamera::isActive() const { return camera_ != nullptr; }

void QtCamera::startInput(const VideoInput& input, QVideoSink* preview)
{
    QCameraDevice device;
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
        if (d.id() == input.id)
            device = d;
    if (device.isNull()) {
        fail(QStringLiteral("找不到视频设备“%1”。").arg(input.name));
        return;
    }
    camera_ = std::make_unique<QCamera>(device);
    // 640 x 480 where the device has it: the size the cut-out is measured on.
    for (const QCameraFormat& f : device.videoFormats())
        if (f.resolution() == QSize(640, 480)) {
            camera_->setCameraFormat(f);
            break;
        }
    // Queued: the camera is freed by fail(), never inside its own signal.
    const int started = ++starts_;
    connect(camera_.get(), &QCamera::errorOccurred, this,
            [this, started](QCamera::Error, const QString& text) {
                if (started == starts_ && camera_)
                    fail(text);
            },
            Qt::QueuedConnection);
    session_->setCamera(camera_.get());
    session_->setVideoSink(preview);
    camera_->start();
}

void QtCamera::stopInput()
{
    if (!camera_)
        return;
    camera_->disconnect(this);
    camera_->stop();
    session_->setVideoSink(nullptr);
    session_->setCamera(nullptr);
    camera_.reset();
}

void QtCamera::fail(const QString& text)
{
    stopInput();
    emit failed(text.isEmpty() ? QStringLiteral("摄像头无法使用。") : text);
}

} // namespace zorvik
