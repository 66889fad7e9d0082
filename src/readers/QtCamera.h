#pragma once

#include "readers/CameraBackend.h"

#include <QObject>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace zorvik {

// The camera through Qt Multimedia: the camera module's whole content.
class QtCamera : public CameraBackend {
public:
    explicit QtCamera(CameraBackendCalls calls);
    ~QtCamera() override;

    QList<VideoInput> videoInputs() override;
    void start(const VideoInput& input) override;
    void stop() override;
    bool isActive() const override;

private:
    void fail(const QString& text);

    CameraBackendCalls calls_;
    QObject context_; // the receiver of the camera's signals, on this thread
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QVideoSink> sink_;
    std::unique_ptr<QCamera> camera_;
    int starts_ = 0;
};

} // namespace zorvik
