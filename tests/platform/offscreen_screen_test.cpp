// The screen file of the offscreen platform, with processes started side by
// side: each one's platform reads a file of its own that no other process
// replaces or removes, and nothing of it outlives the start or reaches a
// program started later.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <sys/stat.h>

namespace {

constexpr int kWaitMs = 60000; // what a start may take on a busy machine

// The probe's lines, by their first word.
std::map<std::string, std::string> Lines(const QByteArray& output)
{
    std::map<std::string, std::string> lines;
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            lines[line.left(space).toStdString()] = line.mid(space + 1).toStdString();
    }
    return lines;
}

struct FileLine {
    std::string path;
    unsigned long long inode = 0;
};

FileLine ParseFileLine(const std::string& text)
{
    FileLine out;
    const auto space = text.rfind(' ');
    if (space == std::string::npos)
        return out;
    out.path = text.substr(0, space);
    out.inode = std::stoull(text.substr(space + 1));
    return out;
}

unsigned long long InodeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_ino) : 0;
}

QByteArray Contents(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(OffscreenScreen, AProcessStartedMeanwhileLeavesTheFileAnotherOneReadsAlone)
{
    // The probes use a temporary folder of this test's own.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), temp.path());

    // The first process has named its screen file and stops before its
    // platform reads it.
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(QK715_OFFSCREEN_PROBE), {QStringLiteral("wait")});
    ASSERT_TRUE(first.waitForStarted(kWaitMs));
    QByteArray firstOutput;
    while (!firstOutput.contains('\n') && first.waitForReadyRead(kWaitMs))
        firstOutput += first.readAllStandardOutput();
    const FileLine mine = ParseFileLine(Lines(firstOutput)["file"]);
    ASSERT_FALSE(mine.path.empty()) << firstOutput.toStdString();
    ASSERT_NE(mine.inode, 0u);
    const QByteArray text = Contents(mine.path);
    ASSERT_TRUE(text.contains("1920")) << text.toStdString();

    // A second process starts and ends meanwhile.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QK715_OFFSCREEN_PROBE), QStringList());
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    const auto secondLines = Lines(second.readAllStandardOutput());
    EXPECT_NE(ParseFileLine(secondLines.at("file")).path, mine.path);
    EXPECT_EQ(secondLines.at("screen"), "1920x1080");

    // The first process's file is still the same file with the same text.
    EXPECT_EQ(InodeOf(mine.path), mine.inode);
    EXPECT_EQ(Contents(mine.path), text);

    // Its platform reads it, and then it is gone; programs started from the
    // process afterwards are not pointed at it.
    first.write("\n");
    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    const auto firstLines = Lines(firstOutput + first.readAllStandardOutput());
    EXPECT_EQ(firstLines.at("screen"), "1920x1080");
    EXPECT_EQ(firstLines.at("left"), "0");
    EXPECT_EQ(firstLines.at("platform"), "offscreen");
    EXPECT_EQ(secondLines.at("left"), "0");
    EXPECT_EQ(secondLines.at("platform"), "offscreen");
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(temp.path()).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
}
