#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QVideoSink;

namespace zorvik {

struct VideoInput {
    QByteArray id;
    QString name; // as the device calls itself
};

// A video input played into a preview, whose current frame can be taken.
class Camera : public QObject {
    Q_OBJECT
public:
    ~Camera() override = default;

    virtual QList<VideoInput> videoInputs() = 0;
    // Plays the input into the preview; what played before stops first.
    // Failures come later through failed().
    void start(const VideoInput& input, QVideoSink* preview);
    // Stops playing and blanks the preview.
    void stop();
    virtual bool isActive() const = 0;
    // The frame the preview shows now as 24-bit RGB; null when none arrived.
    QImage currentFrame() const;

signals:
    void failed(const QString& text);

protected:
    virtual void startInput(const VideoInput& input, QVideoSink* preview) = 0;
    virtual void stopInput() = 0;

private:
    QPointer<QVideoSink> preview_;
};

// The camera of the platform unless a test installed another maker.
std::unique_ptr<Camera> makeCamera();
using CameraMaker = std::function<std::unique_ptr<Camera>()>;
void setCameraMaker(CameraMaker maker); // empty: the platform's again

} // namespace zorvik
