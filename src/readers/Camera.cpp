/*
 * Keeps the latest frame of a video input and announces each change, with the device work left to
 * a backend from a loadable module. Frames come back through callbacks into showFrame, which
 * stores them for currentFrame and emits frameShown. makeCamera prefers an installed maker;
 * otherwise it builds a ModuleCamera, which also works with no backend.
 */
#include "readers/Camera.h"

#include "shared/Environment.h"
#include "shared/ProgramModule.h"


namespace zorvik {

void Camera::start(const VideoInput& input)
{
    stop();
    startInput(input);
}

void Camera::stop()
{
    // Input first, then the blank: a frame arriving in between would otherwise stay on show.
    stopInput();
    showFrame(QImage());
}

QImage Camera::currentFrame() const
{
    if (frame_.isNull())
        return {};
    return frame_.convertToFormat(QImage::Format_RGB888);
}

void Camera::showFrame(const QImage& frame)
{
    // Blank after blank is not announced, so the first start, which stops beforehand, emits
    // nothing.
    if (frame.isNull() && frame_.isNull())
        return;
    frame_ = frame;
    emit frameShown(frame_);
}

namespace {

// The platform's camera through the module; with no backend, one without inputs.
class ModuleCamera : public Camera {
public:
    explicit ModuleCamera(CameraBackendEntry entry)
    {
        if (!entry)
            return;
        // The module hands frames and failures over on this thread, once the
        // camera has left its own signals.
        CameraBackendCalls calls;
        calls.frame = [this](const QImage& frame) {
            // A frame handed over after stopping is dropped, or it would replace the blank.
            if (isActive())
                showFrame(frame);
        };
        calls.failed = [this](const QString& text) { emit failed(text); };
        backend_.reset(entry(calls));
    }
    // The callbacks capture this, so playing ends while the object is whole. The base destructor
    // could no longer reach this override.
    ~ModuleCamera() override { stopInput(); }

    QList<VideoInput> videoInputs() override { return backend_ ? backend_->videoInputs() : QList<VideoInput>(); }
    bool isActive() const override { return backend_ && backend_->isActive(); }

protected:
    void startInput(const VideoInput& input) override
    {
        if (backend_)
            backend_->start(input);
    }
    void stopInput() override
    {
        if (backend_)
            backend_->stop();
    }

private:
    std::unique_ptr<CameraBackend> backend_;
};

CameraMaker& maker()
{
    static CameraMaker m;
    return m;
}

QString& moduleOverride()
{
    static QString path;
    return path;
}

CameraBackendEntry cameraEntry()
{
    const QString path = moduleOverride().isEmpty() ? shippedFile(QStringLiteral("zorvik_camera.so")) : moduleOverride();
    return reinterpret_cast<CameraBackendEntry>(programModuleEntry(path, ZORVIK_CAMERA_ENTRY));
}

} // namespace

std::unique_ptr<Camera> makeCamera()
{
    if (maker())
        return maker()();
    return std::make_unique<ModuleCamera>(cameraEntry());
}

void setCameraMaker(CameraMaker m) { maker() = std::move(m); }

void setCameraModule(const QString& path) { moduleOverride() = path; }

} // namespace zorvik
