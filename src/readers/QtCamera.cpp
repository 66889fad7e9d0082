/*
 * Runs one camera at a time through a Qt capture session and hands its frames and errors to the
 * callbacks given at construction. start() joins a device to the session and the sink, stop()
 * undoes that, and fail() stops before it reports. Whether camera_ is set decides both isActive()
 * and whether a frame is passed on.
 */
#include "readers/QtCamera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace zorvik {

QtCamera::QtCamera(CameraBackendCalls calls)
    : calls_(std::move(calls)), session_(std::make_unique<QMediaCaptureSession>()),
      sink_(std::make_unique<QVideoSink>())
{
    // Frames may come from a thread of the platform's: queued onto this one.
    QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, &context_, [this](const QVideoFrame& frame) {
        // A queued frame can still arrive after stop() has freed the camera; it is dropped here.
        if (camera_ && frame.isValid() && calls_.frame)
            calls_.frame(frame.toImage());
    });
}

QtCamera::~QtCamera() { stop(); }

QList<VideoInput> QtCamera::videoInputs()
{
    QList<VideoInput> out;
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
        out << VideoInput{d.id(), d.description()};
    return out;
}

bool QtCamera::isActive() const { return camera_ != nullptr; }

void QtCamera::start(const VideoInput& input)
{
    stop();
    // The device may have been unplugged since it was listed, so its id is looked up afresh.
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
    // An error queued by an earlier camera can arrive after the next start. Its number, say 1
    // against a starts_ of 2, no longer matches, and it is ignored.
    QObject::connect(camera_.get(), &QCamera::errorOccurred, &context_,
                     [this, started](QCamera::Error, const QString& text) {
                         if (started == starts_ && camera_)
                             fail(text);
                     },
                     Qt::QueuedConnection);
    session_->setCamera(camera_.get());
    session_->setVideoSink(sink_.get());
    camera_->start();
}

void QtCamera::stop()
{
    if (!camera_)
        return;
    camera_->disconnect(&context_);
    camera_->stop();
    // The session is detached from the camera before the camera is freed.
    session_->setVideoSink(nullptr);
    session_->setCamera(nullptr);
    camera_.reset();
}

void QtCamera::fail(const QString& text)
{
    // Stopping first lets the callback see an inactive camera and call start() again.
    stop();
    if (calls_.failed)
        calls_.failed(text.isEmpty() ? QStringLiteral("摄像头无法使用。") : text);
}

} // namespace zorvik

extern "C" Q_DECL_EXPORT zorvik::CameraBackend* zorvik_camera_v1(const zorvik::CameraBackendCalls& calls)
{
    return new zorvik::QtCamera(calls);
}
