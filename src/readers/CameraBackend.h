#pragma once

// What the program and the camera module share. The module (zorvik_camera,
// shipped beside the program) holds everything that needs Qt Multimedia, so
// that its thirty-odd libraries load when a camera is first asked for, never
// at start. Only Qt Core and Gui types and inline code cross this line: the
// module needs no symbol of the program.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>

namespace zorvik {

struct VideoInput {
    QByteArray id;
    QString name; // as the device calls itself
};

class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    virtual QList<VideoInput> videoInputs() = 0;
    // Failures come later through the failed callback.
    virtual void start(const VideoInput& input) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

struct CameraBackendCalls {
    std::function<void(const QImage&)> frame; // each frame, as it arrives
    std::function<void(const QString&)> failed;
};

// The module's one entry point; bumped with any change to the classes above so
// that a stale module is refused rather than called wrongly.
#define ZORVIK_CAMERA_ENTRY "zorvik_camera_v1"
using CameraBackendEntry = CameraBackend* (*)(const CameraBackendCalls& calls);

} // namespace zorvik
