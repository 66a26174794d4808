// The repair of recordings by their marks: a mark whose file is not there as it was written (a card
// away, the folder it is mounted on left behind) is kept and nothing is made in its place; one whose
// file is gone from a card that is there ends; a file that cannot be mended keeps its mark and is
// left as it is; a mark the writing recorder holds is left alone. Cards are small volumes mounted in
// a mount namespace of the suite's own.

#include "mp4recordingrepair.h"
#include "multimedia/unfinishedrecordings.h"
#include "smallvolumes.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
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

constexpr qint64 kCardSize = 4 * 1024 * 1024;

QString g_privateMountsMissing;

QByteArray cutRecording()
{
    return contentOf(QStringLiteral(GV_CUT_RECORDING));
}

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
        // Which card it was written to is not known: kept as before.
        QTest::newRow("a mark of an earlier version, the card in") << "earlier version";
    }

    // The mark is written while the card is in, as the recorder writes it; then the card is pulled.
    void markIsKeptUntilTheFileIsBack()
    {
        QFETCH(QString, away);
        if (!g_privateMountsMissing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no card can be mounted: ") + g_privateMountsMissing));
        const QString marks = m_dir.filePath(QStringLiteral("marks ") + away);
        const QString card = m_dir.filePath(QStringLiteral("card ") + away);
        const QString path = card + QStringLiteral("/Projects/Harbour Road/Videos/cut.mp4");
        QString error;
        QVERIFY2(GvTest::mountSmallVolume(card, kCardSize, &error), qPrintable(error));
        const auto unmount = qScopeGuard([&] { GvTest::unmountVolume(card, nullptr); });
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (away == QLatin1String("earlier version")) {
            // A mark as earlier versions wrote it: the path alone.
            QVERIFY(GvTest::writeFile(marks + QStringLiteral("/earlier.mark"), path.toUtf8()));
        } else {
            QVERIFY(!CUnfinishedRecordings::writeMark(marks, path).isEmpty());
            QVERIFY2(GvTest::unmountVolume(card, &error), qPrintable(error));
        }
        if (away == QLatin1String("mount point"))
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (away == QLatin1String("no folder"))
            QVERIFY(QDir().rmdir(card));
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
        if (away != QLatin1String("earlier version"))
            QVERIFY2(GvTest::mountSmallVolume(card, kCardSize, &error), qPrintable(error));
        QVERIFY(placeCutRecording(path));
        QCOMPARE(CUnfinishedRecordings::repairMarkedRecordings(marks), 1);
        QVERIFY(marksIn(marks).isEmpty());
        QCOMPARE(toldLengthMs(path), kRepairedLengthMs);
    }

    void markEndsWhenTheFileIsGone_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::newRow("deleted from its folder on the card") << "deleted";
        QTest::newRow("killed before its first byte") << "empty";
        QTest::newRow("its project deleted from the card") << "project deleted";
        QTest::newRow("deleted from the tablet") << "deleted from the tablet";
    }

    // The card the recording was written to is in, its file is not there to repair: the mark ends,
    // nothing is made, and an empty file is left as it is.
    void markEndsWhenTheFileIsGone()
    {
        QFETCH(QString, gone);
        const bool onTheTablet = gone == QLatin1String("deleted from the tablet");
        if (!onTheTablet && !g_privateMountsMissing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no card can be mounted: ") + g_privateMountsMissing));
        const QString marks = m_dir.filePath(QStringLiteral("marks ") + gone);
        const QString card = m_dir.filePath(QStringLiteral("card ") + gone);
        const QString project = card + QStringLiteral("/Projects/Harbour Road");
        const QString path = project + QStringLiteral("/Videos/cut.mp4");
        QString error;
        if (!onTheTablet)
            QVERIFY2(GvTest::mountSmallVolume(card, kCardSize, &error), qPrintable(error));
        const auto unmount = qScopeGuard([&] {
            if (!onTheTablet)
                GvTest::unmountVolume(card, nullptr);
        });
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(!CUnfinishedRecordings::writeMark(marks, path).isEmpty());
        if (gone == QLatin1String("empty"))
            QVERIFY(GvTest::writeFile(path, QByteArray()));
        if (gone == QLatin1String("project deleted"))
            QVERIFY(QDir(project).removeRecursively());

        // Start-up, and the next look (a projects folder found).
        for (int look = 0; look < 2; ++look) {
            QCOMPARE(CUnfinishedRecordings::repairMarkedRecordings(marks), 0);
            QVERIFY(marksIn(marks).isEmpty());
            QCOMPARE(QFileInfo::exists(path), gone == QLatin1String("empty"));
            QCOMPARE(QFileInfo(path).size(), qint64(0));
        }
    }

    void unmendableFileKeepsItsMark_data()
    {
        const QByteArray cut = cutRecording();
        const int index = cut.indexOf("moov") - 4;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("mendable");
        QTest::newRow("killed before its first index") << cut.left(index + 40) << false;
        QTest::newRow("not a recording") << QByteArray("RIFF\0\0\0\0WAVEfmt ", 16) << false;
        // The muxer had begun to complete it: its first index renamed, the first "mdat" as it was.
        QByteArray renamed = cut;
        renamed.replace(index + 4, 4, "hoov");
        QTest::newRow("cut while the muxer completed it") << renamed << true;
    }

    // A file that cannot be mended is left as it is and keeps its mark, so that it is tried again;
    // once it can be, it is repaired and its mark ends.
    void unmendableFileKeepsItsMark()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, mendable);
        const QString marks = m_dir.filePath(QStringLiteral("marks ") + QString::fromLatin1(QTest::currentDataTag()));
        const QString path = m_dir.filePath(QStringLiteral("%1/cut.mp4").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(GvTest::writeFile(path, bytes));
        QVERIFY(!CUnfinishedRecordings::writeMark(marks, path).isEmpty());

        QCOMPARE(CUnfinishedRecordings::repairMarkedRecordings(marks), mendable ? 1 : 0);
        if (mendable) {
            QVERIFY(marksIn(marks).isEmpty());
            QCOMPARE(toldLengthMs(path), kRepairedLengthMs);
            return;
        }
        for (int look = 0; look < 2; ++look) {
            QCOMPARE(marksIn(marks).size(), 1);
            QCOMPARE(contentOf(path), bytes);
            QCOMPARE(CUnfinishedRecordings::repairMarkedRecordings(marks), 0);
        }
        // Replaced by one that can be mended (copied back whole, say).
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

int main(int argc, char *argv[])
{
    // Before any thread exists: the cards are small volumes of the suite's own.
    GvTest::enterPrivateMountNamespace(&g_privateMountsMissing);
    QCoreApplication application(argc, argv);
    TestUnfinishedRecordings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_unfinishedrecordings.moc"
