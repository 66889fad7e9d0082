// The bare side of startup_bench: a dialog of the login's kind (a band, an
// operator list, a password field, a hint and two buttons) in a program of
// its own that links Qt Widgets alone, so that it loads only what Qt needs.
// Prints "painted <platform>" once the dialog has painted and exits, as the
// benchmark's run of the program does at its login's first paint.

#include "FirstPaint.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog d;
    d.setWindowTitle(QStringLiteral("操作员登陆"));
    auto* band = new QLabel(QStringLiteral("岚舟图书管理系统"));
    band->setMinimumSize(380, 72);
    auto* users = new QComboBox;
    users->addItems({QStringLiteral("系统管理员"), QStringLiteral("张三")});
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    auto* hint = new QLabel(QStringLiteral("提示：如果您仍在使用初始密码，请登陆后尽快修改密码！"));
    hint->setWordWrap(true);
    auto* box = new QGroupBox(QStringLiteral("操作员登陆"));
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("操 作 员：")), 0, 0);
    grid->addWidget(users, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密    码：")), 1, 0);
    grid->addWidget(password, 1, 1);
    grid->addWidget(hint, 2, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("登陆(&L)")));
    buttons->addWidget(new QPushButton(QStringLiteral("取消(&C)")));
    buttons->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(box);
    body->addLayout(buttons);
    auto* all = new QVBoxLayout(&d);
    all->addWidget(band);
    all->addLayout(body);
    zorvik_bench::FirstPaintReport report([&d](QWidget* w) { return w == &d; });
    d.show();
    zorvik_bench::waitForFirstPaint();
}
