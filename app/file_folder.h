// Where the file dialogs of the File menu open.
#pragma once

#include <QString>

// The folder of the last file chosen in any of the file dialogs during this
// run, and before the first choice the user's documents folder (the home
// folder when there is none or it does not exist). Kept in memory only:
// every run starts afresh.
class LFileDialogFolder {
public:
    // The folder the next file dialog opens in.
    QString Start() const;
    // A file chosen in a dialog: its folder becomes the next start. An empty
    // name (a cancelled dialog) changes nothing.
    void Remember(const QString& chosenFile);

    // The start before the first choice: `documents` when it names an
    // existing folder, else `home`.
    static QString FirstStart(const QString& documents, const QString& home);

private:
    QString last_;
};
