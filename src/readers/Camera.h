#pragma once

#include "readers/CameraBackend.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace zorvik {

// A video input whose frames are shown as they arrive and whose current frame
// can be taken.
class Camera : public QObject {
    Q_OBJECT
public:
    ~Camera() override = default;

    virtual QList<VideoInput> videoInputs() = 0;
    // Plays the input; what played before stops first. Failures come later
    // through failed().
    void start(const VideoInput& input);
    // Stops playing; the frame shown goes blank.
    void stop();
    virtual bool isActive() const = 0;
    // The frame shown now as 24-bit RGB; null when none arrived.
    QImage currentFrame() const;

signals:
    void frameShown(const QImage& frame); // null: blank
    void failed(const QString& text);

protected:
    virtual void startInput(const VideoInput& input) = 0;
    virtual void stopInput() = 0;
    void showFrame(const QImage& frame);

private:
    QImage frame_;
};

// The camera of the platform, from the camera module, unless a test installed
// another maker. Without the module, or with one that does not load, a camera
// without inputs.
std::unique_ptr<Camera> makeCamera();
using CameraMaker = std::function<std::unique_ptr<Camera>()>;
void setCameraMaker(CameraMaker maker); // empty: the platform's again
// Where the camera module is looked for; empty: beside the program.
void setCameraModule(const QString& path);

} // namespace zorvik
