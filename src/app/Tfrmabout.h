#pragma once

#include <QDialog>

namespace zorvik {

// "关于本软件": the program's name and version; Esc closes it.
class Tfrmabout : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmabout(QWidget* parent = nullptr);
};

} // namespace zorvik
