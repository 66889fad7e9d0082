#pragma once

#include <QString>
#include <QTemporaryFile>

namespace zorvik {

// A file written under a temporary name in its target's folder and put in the
// target's place only once it is complete: until then, and when the work is
// given up or fails, the target stays as it was and nothing else is left.
class StagedFile {
public:
    explicit StagedFile(const QString& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // The file to write; empty when the target's folder takes no new file.
    QString path() const { return path_; }
    // Moves the written file over the target (an earlier target keeps its
    // permissions). False when it cannot; the written file is removed then.
    bool commit();

private:
    QString target_;
    QString path_;
    QTemporaryFile file_;
    bool committed_ = false;
};

} // namespace zorvik
