#include "readers/Camera.h"

#include "readers/QtCamera.h"

#include <QVideoFrame>
#include <QVideoSink>

namespace zorvik {

void Camera::start(const VideoInput& input, QVideoSink* preview)
{
    stop();
    preview_ = preview;
    startInput(input, preview);
}

void Camera::stop()
{
    stopInput();
    if (preview_)
        preview_->setVideoFrame(QVideoFrame());
    preview_ = nullptr;
}

QImage Camera::currentFrame() const
{
    if (!preview_)
        return {};
    const QVideoFrame frame = preview_->videoFrame();
    if (!frame.isValid())
        return {};
    return frame.toImage().convertToFormat(QImage::Format_RGB888);
}

namespace {
CameraMaker& maker()
{
    static CameraMaker m;
    return m;
}
} // namespace

std::unique_ptr<Camera> makeCamera()
{
    if (maker())
        return maker()();
    return std::make_unique<QtCamera>();
}

void setCameraMaker(CameraMaker m) { maker() = std::move(m); }

} // namespace zorvik
