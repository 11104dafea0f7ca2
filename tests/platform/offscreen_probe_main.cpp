// Starts as the widgets tests do (LUseOffscreenScreen, then the application
// object) and tells on standard output what it saw, one line each:
//   file <path> <inode>   the screen file named after LUseOffscreenScreen
//   screen <w>x<h>        the primary screen of the application object
//   left <0|1>            whether that file is still there then
//   platform <value>      QT_QPA_PLATFORM then
// With the argument "wait" it stops after the first line until a line
// arrives on standard input.
#include "application.h"

#include <QByteArray>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <iostream>
#include <string>

#include <sys/stat.h>

namespace {

QByteArray ScreenFilePath()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray key = "configfile=";
    const qsizetype at = platform.indexOf(key);
    if (at < 0)
        return {};
    QByteArray path = platform.mid(at + key.size());
    const qsizetype end = path.indexOf(':');
    return end < 0 ? path : path.left(end);
}

} // namespace

int main(int argc, char** argv)
{
    const bool wait = argc > 1 && std::string(argv[1]) == "wait";
    LUseOffscreenScreen(QSize(1920, 1080));
    const QByteArray path = ScreenFilePath();
    struct stat st {};
    const bool there = !path.isEmpty() && ::stat(path.constData(), &st) == 0;
    std::printf("file %s %llu\n", path.isEmpty() ? "-" : path.constData(),
                there ? static_cast<unsigned long long>(st.st_ino) : 0ULL);
    std::fflush(stdout);
    if (wait) {
        std::string line;
        std::getline(std::cin, line);
    }
    LApplication app(argc, argv);
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    std::printf("screen %dx%d\n", screen.width(), screen.height());
    std::printf("left %d\n", !path.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(path)) ? 1 : 0);
    std::printf("platform %s\n", qgetenv("QT_QPA_PLATFORM").constData());
    std::fflush(stdout);
    return 0;
}
