#pragma once

#include "readers/Camera.h"

class QCamera;
class QMediaCaptureSession;

namespace zorvik {

// The camera through Qt Multimedia.
class QtCamera : public Camera {
    Q_OBJECT
public:
    QtCamera();
    ~QtCamera() override;

    QList<VideoInput> videoInputs() override;
    bool isActive() const override;

protected:
    void startInput(const VideoInput& input, QVideoSink* preview) override;
    void stopInput() override;

private:
    void fail(const QString& text);

    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QCamera> camera_;
    int starts_ = 0;
};

} // namespace zorvik
