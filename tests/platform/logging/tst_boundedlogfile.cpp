// A log file never takes its disk below the reserve of free space, and goes on once there is room again.
// The disks are small tmpfs volumes of the suite's own, so "free space" is the kernel's.

#include "boundedlogfile.h"
#include "smallvolumes.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

using Quelto::Logging::CBoundedLogFile;

namespace {

QString g_privateMountsMissing;

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 VolumeSize = 8 * MiB;
constexpr qint64 Reserve = 3 * MiB;
// tmpfs hands out whole pages: the last, partly written one of a file counts in full.
constexpr qint64 PageSlack = 2 * 4096;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray numberedLine(int number, int length)
{
    QByteArray line = "line " + QByteArray::number(number) + ' ';
    line.append(QByteArray(qMax(0, length - line.size() - 1), 'x'));
    line.append('\n');
    return line;
}

} // namespace

class TestBoundedLogFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    QString m_volume;

    // A fresh small volume at m_volume for one case; false with the reason when none can be made.
    bool mountVolume()
    {
        QString error;
        m_volume = m_work.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
                                   + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        if (!GvTest::mountSmallVolume(m_volume, VolumeSize, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

    // Takes all but `left` bytes of the volume's free space with a file of its own.
    static bool fill(const QString &path, qint64 left)
    {
        const qint64 free = CBoundedLogFile::freeSpace(path);
        return free > left && GvTest::writeFile(path, QByteArray(free - left, 'f'));
    }

private slots:
    void initTestCase() { QVERIFY(m_work.isValid()); }

    void cleanup()
    {
        if (!m_volume.isEmpty())
            GvTest::unmountVolume(m_volume, nullptr);
        m_volume.clear();
    }

    void freeSpaceIsTheVolumes()
    {
        if (!g_privateMountsMissing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no small volume can be made: ") + g_privateMountsMissing));
        QVERIFY(mountVolume());
        const QString path = QDir(m_volume).filePath(QStringLiteral("test.log"));
        QCOMPARE(CBoundedLogFile::freeSpace(path), QStorageInfo(m_volume).bytesAvailable());
        QVERIFY(CBoundedLogFile::freeSpace(path) > VolumeSize - MiB);
        QCOMPARE(CBoundedLogFile::freeSpace(QStringLiteral("/no/such/folder/test.log")), qint64(-1));
    }

    // Whatever fills the disk around it, the log leaves the reserve free and says why it ends.
    void neverTakesTheReserve_data()
    {
        QTest::addColumn<qint64>("leftByOthers"); // free space when the log starts, 0: the empty volume
        QTest::addColumn<int>("lineLength");
        QTest::newRow("empty disk, short lines") << qint64(0) << 120;
        QTest::newRow("empty disk, lines longer than the check interval") << qint64(0) << int(1.5 * MiB);
        QTest::newRow("nearly full disk") << Reserve + 300 * 1024 << 200;
        QTest::newRow("disk already below the reserve") << Reserve - 100 * 1024 << 200;
    }

    void neverTakesTheReserve()
    {
        QFETCH(qint64, leftByOthers);
        QFETCH(int, lineLength);
        if (!g_privateMountsMissing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no small volume can be made: ") + g_privateMountsMissing));
        QVERIFY(mountVolume());
        const QString path = QDir(m_volume).filePath(QStringLiteral("test.log"));
        if (leftByOthers > 0)
            QVERIFY(fill(QDir(m_volume).filePath(QStringLiteral("others")), leftByOthers));

        const qint64 freeBefore = CBoundedLogFile::freeSpace(path);
        CBoundedLogFile log(100 * MiB, Reserve);
        QVERIFY(log.open(path));
        int written = 0;
        for (; qint64(written) * lineLength < VolumeSize && !log.isStopped(); ++written)
            log.write(numberedLine(written, lineLength));
        // Going on writing changes nothing on the disk.
        const qint64 stoppedAt = QFileInfo(path).size();
        for (int i = 0; i < 50; ++i)
            log.write(numberedLine(written + i, lineLength));

        QVERIFY(log.isStopped());
        QVERIFY2(CBoundedLogFile::freeSpace(path) >= qMin(Reserve, freeBefore) - PageSlack,
                 qPrintable(QString::number(CBoundedLogFile::freeSpace(path))));
        QCOMPARE(QFileInfo(path).size(), stoppedAt);
        const QByteArray text = readAll(path);
        QVERIFY2(text.endsWith(": less than 3 MiB free on its disk ---\n"), text.right(200).constData());
        const QList<QByteArray> lines = text.split('\n');
        // Whole lines only, the last of them just before the note.
        QVERIFY(lines.size() >= 2);
        for (int i = 0; i < lines.size() - 2; ++i)
            QCOMPARE(lines.at(i) + '\n', numberedLine(i, lineLength));
        QVERIFY(lines.at(lines.size() - 2).startsWith("--- log stopped at "));
    }

    // Room made elsewhere on the disk lets the log go on, saying how much it left out.
    void goesOnWhenThereIsRoomAgain()
    {
        if (!g_privateMountsMissing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no small volume can be made: ") + g_privateMountsMissing));
        QVERIFY(mountVolume());
        const QString path = QDir(m_volume).filePath(QStringLiteral("test.log"));
        const QString others = QDir(m_volume).filePath(QStringLiteral("others"));
        QVERIFY(fill(others, Reserve + 10 * 1024));
        CBoundedLogFile log(100 * MiB, Reserve);
        QVERIFY(log.open(path));
        int number = 0;
        while (!log.isStopped() && number < 1000)
            log.write(numberedLine(number++, 100));
        QVERIFY(log.isStopped());

        QVERIFY(QFile::remove(others));
        // Looked at again after a check interval of lines left out at the latest.
        const int stoppedAt = number;
        while (log.isStopped() && number < stoppedAt + 2 * CBoundedLogFile::FreeSpaceCheckInterval / 100)
            log.write(numberedLine(number++, 100));
        QVERIFY(!log.isStopped());
        log.write(numberedLine(number, 100));

        const QByteArray text = readAll(path);
        const int goesOn = text.indexOf("--- log goes on at ");
        QVERIFY2(goesOn > 0, text.right(300).constData());
        // From the line that found no room to the one before the line that did.
        const qint64 leftOut = qint64(number - stoppedAt) * 100;
        QVERIFY2(text.mid(goesOn).contains(" (" + QByteArray::number(leftOut) + " bytes left out) ---\n"),
                 text.mid(goesOn, 200).constData());
        QVERIFY(text.endsWith(numberedLine(number - 1, 100) + numberedLine(number, 100)));
    }
};

int main(int argc, char *argv[])
{
    // Before any thread exists: the small volumes are the suite's own.
    GvTest::enterPrivateMountNamespace(&g_privateMountsMissing);
    QCoreApplication application(argc, argv);
    TestBoundedLogFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boundedlogfile.moc"
