#include "shared/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace zorvik {

StagedFile::StagedFile(const QString& target) : target_(QFileInfo(target).absoluteFilePath())
{
    const QFileInfo info(target_);
    // A name the file dialogs hide, so a half-written file is not offered.
    file_.setFileTemplate(info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX.tmp")));
    file_.setAutoRemove(true);
    if (file_.open()) {
        path_ = file_.fileName();
        file_.close();
    }
}

StagedFile::~StagedFile() = default; // an uncommitted file goes with file_

bool StagedFile::commit()
{
    if (path_.isEmpty() || committed_)
        return committed_;
    const QFileDevice::Permissions keep = QFile::exists(target_)
        ? QFile::permissions(target_)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
            | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(path_, keep);
    // rename() replaces an existing target in one step; QFile::rename would not.
    if (std::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target_).constData()) != 0)
        return false;
    file_.setAutoRemove(false);
    committed_ = true;
    return true;
}

} // namespace zorvik
