// Entry point of the editor.
#include "constants.h"
#include "unit_control.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QString>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString title = QString::fromLatin1(kProductTitle.data(), static_cast<int>(kProductTitle.size())) + ' ' +
                          QString::fromLatin1(kProductVersion.data(), static_cast<int>(kProductVersion.size()));
    QApplication::setApplicationName(title);

    // Offline: the model holds the factory settings until a processor is read.
    LUnitControl model(nullptr);
    const auto& name = model.GetPresetName();

    QMainWindow window;
    window.setWindowTitle(title);
    window.setCentralWidget(new QLabel(QObject::tr("Offline"), &window));
    window.statusBar()->showMessage(QString::fromLatin1(name.data(), static_cast<int>(name.size())).trimmed());
    window.resize(960, 600);
    window.show();
    return app.exec();
}
