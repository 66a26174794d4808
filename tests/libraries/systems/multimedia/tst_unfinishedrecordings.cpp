// The repair of recordings by their marks: a mark whose file is not there as it was written (a card
// away, the folder it is mounted on left behind) is kept and nothing is
// made in its place; a mark the writing recorder holds is left alone.

#include "mp4recordingrepair.h"
#include "multimedia/unfinishedrecordings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>

using Ryn::Multimedia::CMP4RecordingRepair;
using Ryn::Multimedia::CUnfinishedRecordings;

namespace {

QStringList marksIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.mark")}, QDir::Files);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool placeCutRecording(const QString &path)
{
    QFile::remove(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && QFile::copy(QStringLiteral(GV_CUT_RECORDING), path)
           && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The length the file's index tells, in milliseconds; -1 when it still needs a repair.
qint64 toldLengthMs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return -1;
    CMP4RecordingRepair check(file);
    return check.run() == CMP4RecordingRepair::NothingToRepair ? check.durationMs() : -1;
}

// The index's fragment and the two whole ones after it, half a second each.
constexpr qint64 kRepairedLengthMs = 1500;

} // namespace

class TestUnfinishedRecordings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The fixture needs a repair (checked on a copy: the check repairs).
        const QString copy = m_dir.filePath(QStringLiteral("fixture.mp4"));
        QVERIFY(placeCutRecording(copy));
        QCOMPARE(toldLengthMs(copy), qint64(-1));
    }

    // A card's folder whose card is not mounted: a repair must not leave a file there.
    void repairCreatesNoFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("mount-point/cut.mp4"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(!CUnfinishedRecordings::repairUnfinishedRecording(path));
        QVERIFY(!QFileInfo::exists(path));
    }

    void markIsKeptUntilTheFileIsBack_data()
    {
        QTest::addColumn<QString>("away");
        QTest::newRow("card away, its mount point left behind") << "mount point";
        QTest::newRow("card away, no folder there") << "no folder";
        QTest::newRow("an empty file in the left mount point") << "empty file";
    }

    void markIsKeptUntilTheFileIsBack()
    {
        QFETCH(QString, away);
        const QString marks = m_dir.filePath(QStringLiteral("marks ") + away);
        const QString card = m_dir.filePath(QStringLiteral("card ") + away);
        const QString path = card + QStringLiteral("/Projects/Harbour Road/Videos/cut.mp4");
        QVERIFY(!CUnfinishedRecordings::writeMark(marks, path).isEmpty());
        if (away == QLatin1String("mount point"))
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (away == QLatin1String("empty file"))
            QVERIFY(GvTest::writeFile(path, QByteArray()));
        const QByteArray before = contentOf(path);

        // Start-up, and each look after it while the card is away.
        for (int look = 0; look < 2; ++look) {
            QCOMPARE(CUnfinishedRecordings::repairMarkedRecordings(marks), 0);
            QCOMPARE(marksIn(marks).size(), 1);
            QCOMPARE(QFileInfo::exists(path), away == QLatin1String("empty file"));
            QCOMPARE(contentOf(path), before);
        }

        // The card is back, as it was written.
        QVERIFY(placeCutRecording(path));
        QCOMPARE(CUnfinishedRecordings::repairMarkedRecordings(marks), 1);
        QVERIFY(marksIn(marks).isEmpty());
        QCOMPARE(toldLengthMs(path), kRepairedLengthMs);
    }

    // The recorder of this process holds the mark of the file it writes: no repair touches it
    // until the recorder lets it go.
    void heldMarkIsLeftAlone()
    {
        const QString marks = m_dir.filePath(QStringLiteral("marks held"));
        const QString path = m_dir.filePath(QStringLiteral("held/cut.mp4"));
        QVERIFY(placeCutRecording(path));
        const QString mark = CUnfinishedRecordings::holdMark(marks, path);
        QVERIFY(!mark.isEmpty());
        QCOMPARE(marksIn(marks).size(), 1);
        const QByteArray before = contentOf(path);

        QCOMPARE(CUnfinishedRecordings::repairMarkedRecordings(marks), 0);
        QCOMPARE(marksIn(marks).size(), 1);
        QCOMPARE(contentOf(path), before);

        // Kept for a repair: the recorder could not finish the file.
        CUnfinishedRecordings::releaseMark(mark);
        QCOMPARE(CUnfinishedRecordings::repairMarkedRecordings(marks), 1);
        QVERIFY(marksIn(marks).isEmpty());
        QCOMPARE(toldLengthMs(path), kRepairedLengthMs);

        // Removed by the recorder that finished its file.
        QVERIFY(!CUnfinishedRecordings::holdMark(marks, path).isEmpty());
        CUnfinishedRecordings::removeMark(mark);
        QVERIFY(marksIn(marks).isEmpty());
    }

    // A recording that ended in another process, or was never held: letting its mark go closes
    // nothing of this process's.
    void unheldMarkClosesNothing()
    {
        if (::fcntl(0, F_GETFD) == -1)
            QVERIFY(::open("/dev/null", O_RDONLY) == 0);
        const QString marks = m_dir.filePath(QStringLiteral("marks unheld"));
        const QString mark = CUnfinishedRecordings::writeMark(marks, m_dir.filePath(QStringLiteral("unheld.mp4")));
        QVERIFY(!mark.isEmpty());
        CUnfinishedRecordings::releaseMark(mark);
        CUnfinishedRecordings::removeMark(mark);
        QVERIFY(marksIn(marks).isEmpty());
        QVERIFY(::fcntl(0, F_GETFD) != -1);
    }
};

QTEST_GUILESS_MAIN(TestUnfinishedRecordings)
#include "tst_unfinishedrecordings.moc"
