// Writing a picture file whole: aside first, then renamed over the old one,
// so that a run beside this one (or a viewer) never meets half a file; of
// two runs writing the same picture the later rename wins.
#pragma once

#include <QImage>
#include <QSaveFile>
#include <QString>

inline bool SavePictureWhole(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}
