/*
 * Remembers the folder of the last chosen file in memory only; before any choice it offers the
 * documents folder, or the home folder when that folder is missing.
 */
#include "file_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString LFileDialogFolder::Start() const
{
    if (!last_.isEmpty())
        return last_;
    return FirstStart(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
}

void LFileDialogFolder::Remember(const QString& chosenFile)
{
    if (chosenFile.isEmpty())
        return;
    // Only the folder is kept: choosing /a/b/c.txt makes /a/b the next start.
    last_ = QFileInfo(chosenFile).absolutePath();
}

QString LFileDialogFolder::FirstStart(const QString& documents, const QString& home)
{
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return home;
}
