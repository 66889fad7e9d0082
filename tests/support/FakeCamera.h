#pragma once

#include "readers/Camera.h"

#include <QMap>
#include <QStringList>

namespace zorvik_test {

// A camera for tests: its inputs are given, each shows its own picture, which
// is shown like a real frame. What happens is logged.
class FakeCamera : public zorvik::Camera {
public:
    explicit FakeCamera(QStringList* log) : log_(log) {}
    ~FakeCamera() override;

    QList<zorvik::VideoInput> inputs;
    QMap<QByteArray, QImage> pictures; // by input id

    QList<zorvik::VideoInput> videoInputs() override { return inputs; }
    bool isActive() const override { return !playing_.isEmpty(); }
    // Shows another picture on the input playing.
    void showPicture(const QImage& picture);
    // The device fails as a real one would: it stops and says why.
    void breakDown(const QString& text);

protected:
    void startInput(const zorvik::VideoInput& input) override;
    void stopInput() override;

private:
    QStringList* log_;
    QByteArray playing_;
};

// A picture whose pixels differ along both axes, with a face drawn on it.
QImage testPicture(QSize size);

} // namespace zorvik_test
