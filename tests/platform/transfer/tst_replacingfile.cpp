// The file that replaces its target only when whole and on the disk: with and without a visible
// temporary name, over no file, a file and a link; a wrong size, a write beyond the file size limit
// and a given-up file leave the target as it was and nothing beside it; the mode is the umask's. The
// queue that commits such files on a thread of its own hands the outcomes back in order, on the
// owner's thread.
#include "commitqueue.h"
#include "replacingfile.h"
#include "syncprobe.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

using Quelto::Transfer::CommitQueue;
using Quelto::Transfer::ReplacingFile;

namespace {

// A file that cannot be opened gives a marker text, so that it does not compare equal to an empty
// one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The i * 7 part repeats every 256 bytes; i >> 11 shifts it by one every 2048, so byte 0 is 0 and
// byte 2048 is 1. Neighbouring 64 KiB pieces therefore differ, and swapped or repeated ones show
// up.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + (i >> 11)) & 0xff);
    return bytes;
}

// Uses lstat, so a link left in place of the target would show its own mode. -1 stands for no such
// entry.
int modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

class TstReplacingFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void replacesTheTargetInOneStep_data();
    void replacesTheTargetInOneStep();
    void failuresKeepTheTarget_data();
    void failuresKeepTheTarget();
    void namedFileIsVisibleAndNeverWrittenThrough();
    void restartEmptiesTheFile();
    void queueHandsOutcomesBackInOrder_data();
    void queueHandsOutcomesBackInOrder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    mode_t m_umask = 0;
};

// Assigning a new directory removes the one of the previous row. The recorded file events are
// cleared so that the check of sync before rename sees only this row.
void TstReplacingFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    GvTest::clearFileEvents();
}

void TstReplacingFile::replacesTheTargetInOneStep_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("before"); // "none", "file" or "link"
    QTest::addColumn<int>("umask");
    for (const QString &suffix : {QString(), QStringLiteral(".download")}) {
        const QString kind = suffix.isEmpty() ? QStringLiteral("unnamed") : QStringLiteral("named");
        for (const QString &before : {QStringLiteral("none"), QStringLiteral("file"), QStringLiteral("link")})
            QTest::addRow("%s, %s", qPrintable(kind), qPrintable(before)) << suffix << before << 022;
        // The stricter mask is combined with an existing file, to show that the mode comes from
        // the mask and not from the file replaced.
        QTest::addRow("%s, umask 077", qPrintable(kind)) << suffix << QStringLiteral("file") << 077;
    }
}

void TstReplacingFile::replacesTheTargetInOneStep()
{
    QFETCH(QString, suffix);
    QFETCH(QString, before);
    QFETCH(int, umask);
    const QString target = m_dir->filePath(QStringLiteral("IMG_0001.JPG"));
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere.txt"));
    // The link in the "link" rows points here. Its content must survive, which would not be so if
    // the target were opened and written through the link.
    QVERIFY(GvTest::writeFile(elsewhere, "not to be written through"));
    if (before == QLatin1String("file"))
        QVERIFY(GvTest::writeFile(target, "old bytes"));
    else if (before == QLatin1String("link"))
        QVERIFY(QFile::link(elsewhere, target));
    // The mask applies only while the file is constructed and opened, and is restored before the
    // first check that could leave the function. The final mode must thus follow the mask at
    // opening, even though the commit comes later.
    const mode_t saved = ::umask(mode_t(umask));
    // 9 MiB are 144 pieces of 65536 bytes; the extra 123 make the last write a short one.
    const QByteArray data = pattern(9 * 1024 * 1024 + 123);
    ReplacingFile file(target, suffix);
    const bool opened = file.open();
    ::umask(saved);
    QVERIFY2(opened, qPrintable(file.errorString()));
    // In pieces, as a network hands them over; the old file stays until the commit.
    for (int offset = 0; offset < data.size(); offset += 65536)
        QVERIFY(file.write(data.mid(offset, 65536)));
    QCOMPARE(file.size(), qint64(data.size()));
    if (before == QLatin1String("file"))
        QCOMPARE(readFile(target), QByteArray("old bytes"));
    // The argument is the announced size, which must equal the bytes written for the commit to go
    // through.
    QVERIFY2(file.commit(data.size()), qPrintable(file.errorString()));

    QCOMPARE(readFile(target), data);
    // The link itself was replaced by a regular file.
    QVERIFY(!QFileInfo(target).isSymLink());
    // Mask 022 gives 0644 and 077 gives 0600.
    QCOMPARE(modeOf(target), 0666 & ~umask);
    QVERIFY(GvTest::syncedBeforeRename(target));
    QCOMPARE(readFile(elsewhere), QByteArray("not to be written through"));
    // QDir sorts by name without regard to case, which puts "elsewhere.txt" before "IMG_0001.JPG".
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{QStringLiteral("elsewhere.txt"), QStringLiteral("IMG_0001.JPG")}));
}

void TstReplacingFile::failuresKeepTheTarget_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("failure");
    for (const QString &suffix : {QString(), QStringLiteral(".download")}) {
        const char *kind = suffix.isEmpty() ? "unnamed" : "named";
        QTest::addRow("%s, shorter than announced", kind) << suffix << QStringLiteral("short");
        QTest::addRow("%s, longer than announced", kind) << suffix << QStringLiteral("long");
        QTest::addRow("%s, size limit mid-file", kind) << suffix << QStringLiteral("limit mid-file");
        QTest::addRow("%s, size limit in the last KiB", kind) << suffix << QStringLiteral("limit last KiB");
        QTest::addRow("%s, given up", kind) << suffix << QStringLiteral("discard");
        QTest::addRow("%s, dropped", kind) << suffix << QStringLiteral("destroyed");
    }
}

void TstReplacingFile::failuresKeepTheTarget()
{
    QFETCH(QString, suffix);
    QFETCH(QString, failure);
    const QString target = m_dir->filePath(QStringLiteral("project.xml"));
    QVERIFY(GvTest::writeFile(target, "the old document"));
    const QByteArray data = pattern(1000000);
    {
        // The file lives in this block so that its destructor has run before the folder is
        // checked. The "destroyed" rows rely on that alone: they write the data and neither commit
        // nor discard.
        ReplacingFile file(target, suffix);
        QVERIFY(file.open());
        bool written = true;
        {
            // The limit applies to this process and ends with the inner block. The commit below
            // must then fail because of the earlier write error, not because the limit still
            // holds.
            std::unique_ptr<GvTest::FileSizeLimit> limit;
            if (failure == QLatin1String("limit mid-file"))
                limit = std::make_unique<GvTest::FileSizeLimit>(500000);
            else if (failure == QLatin1String("limit last KiB"))
                limit = std::make_unique<GvTest::FileSizeLimit>(1000000 - 700);
            // Without this check, a limit that could not be set would look like a fault in the
            // file class.
            QVERIFY(!limit || limit->isActive());
            // Stops at the first failed write. A limit of 500000 falls in the 31st piece (491520
            // to 507904) and one of 999300 in the 61st (983040 to 999424), so an ordinary write
            // has to report it.
            for (int offset = 0; offset < data.size() && written; offset += 16384)
                written = file.write(data.mid(offset, 16384));
        }
        if (failure.startsWith(QLatin1String("limit"))) {
            QVERIFY(!written);
            QVERIFY(!file.errorString().isEmpty());
            // Even without an announced size to compare with, a file with a failed write must not
            // be committed.
            QVERIFY(!file.commit());
        } else if (failure == QLatin1String("short")) {
            QVERIFY(!file.commit(data.size() + 1));
        } else if (failure == QLatin1String("long")) {
            QVERIFY(!file.commit(data.size() - 1));
            // The message for a size mismatch gives the byte counts, not just a general failure.
            QVERIFY(file.errorString().contains(QLatin1String("bytes of")));
        } else if (failure == QLatin1String("discard")) {
            file.discard();
            // Once given up, a file cannot be committed any more, although its data had been
            // written completely.
            QVERIFY(!file.commit());
        }
    }
    QCOMPARE(readFile(target), QByteArray("the old document"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("project.xml")});
}

void TstReplacingFile::namedFileIsVisibleAndNeverWrittenThrough()
{
    const QString target = m_dir->filePath(QStringLiteral("manholes.xml"));
    const QString partial = target + QStringLiteral(".download");
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere.txt"));
    QVERIFY(GvTest::writeFile(elsewhere, "someone else's"));
    // A stale partial file of an earlier run that is a link: it goes, its target stays.
    QVERIFY(QFile::link(elsewhere, partial));
    ReplacingFile file(target, QStringLiteral(".download"));
    QVERIFY(file.open());
    QVERIFY(file.write("<manholes/>\n"));
    QVERIFY(!QFileInfo(partial).isSymLink());
    // Read through a second handle before the commit: with a suffix, the bytes must be in the
    // partial file as soon as write() returns.
    QCOMPARE(readFile(partial), QByteArray("<manholes/>\n"));
    // "<manholes/>" and its newline are 12 bytes.
    QVERIFY(file.commit(12));
    QVERIFY(!QFileInfo::exists(partial));
    QCOMPARE(readFile(target), QByteArray("<manholes/>\n"));
    QCOMPARE(readFile(elsewhere), QByteArray("someone else's"));
}

void TstReplacingFile::restartEmptiesTheFile()
{
    const QString target = m_dir->filePath(QStringLiteral("clip.mp4"));
    ReplacingFile file(target);
    QVERIFY(file.open());
    QVERIFY(file.write(pattern(300000)));
    QVERIFY(file.restart());
    QCOMPARE(file.size(), qint64(0));
    QVERIFY(file.write("whole"));
    // Only the 5 bytes of "whole" count. Leftovers of the first 300000 would make the size check
    // fail or leave a tail in the target.
    QVERIFY(file.commit(5));
    QCOMPARE(readFile(target), QByteArray("whole"));
}

void TstReplacingFile::queueHandsOutcomesBackInOrder_data()
{
    QTest::addColumn<bool>("waitHere");
    QTest::newRow("from the event loop") << false;
    QTest::newRow("all at once") << true;
}

void TstReplacingFile::queueHandsOutcomesBackInOrder()
{
    QFETCH(bool, waitHere);
    CommitQueue queue;
    // Connected before the first commit, so that no idle signal escapes the count.
    QSignalSpy idle(&queue, &CommitQueue::idle);
    QStringList outcomes;
    const QByteArray data = pattern(3 * 1024 * 1024);
    for (int i = 0; i < 5; ++i) {
        const QString target = m_dir->filePath(QStringLiteral("IMG_%1.JPG").arg(i));
        auto file = std::make_unique<ReplacingFile>(target);
        QVERIFY(file->open());
        QVERIFY(file->write(data));
        // The third one is shorter than announced.
        queue.commit(std::move(file), i == 2 ? data.size() + 1 : data.size(),
                     [&outcomes, i](bool committed, const QString &error) {
                         // The commit runs on the queue's own thread but the outcome is delivered
                         // on this one, which is why outcomes needs no lock.
                         QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
                         outcomes << QStringLiteral("%1 %2").arg(i).arg(committed ? QStringLiteral("ok") : error);
                     });
    }
    // Still five, even if some files are already committed: an outcome is handed over only by the
    // event loop or by finishAll(), and neither has run yet.
    QCOMPARE(queue.pending(), 5);
    // Two ways to collect the outcomes: finishAll() blocks until they are delivered, the other
    // lets the event loop bring them in. The checks below are the same for both.
    if (waitHere)
        queue.finishAll();
    else
        QVERIFY(idle.wait(20000));
    QCOMPARE(queue.pending(), 0);
    // The signal marks the end of the whole batch, not of single files, and comes with finishAll()
    // too.
    QCOMPARE(idle.count(), 1);
    QCOMPARE(outcomes.size(), 5);
    for (int i = 0; i < 5; ++i) {
        // The leading number proves the order: entry 2 must start with "2 Incomplete" and its
        // neighbours with "1 ok" and "3 ok", so one failure does not stop the files behind it.
        QVERIFY2(outcomes.at(i).startsWith(QString::number(i) + (i == 2 ? QStringLiteral(" Incomplete") : QStringLiteral(" ok"))),
                 qPrintable(outcomes.at(i)));
        const QString target = m_dir->filePath(QStringLiteral("IMG_%1.JPG").arg(i));
        // The third target did not exist before, so after its failed commit it must still be
        // absent.
        QCOMPARE(QFileInfo::exists(target), i != 2);
    }
    // Four committed files and nothing else: the failed one leaves no temporary file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    // Nothing is handed over twice.
    QTest::qWait(50);
    QCOMPARE(outcomes.size(), 5);
    QCOMPARE(idle.count(), 1);
}

QTEST_GUILESS_MAIN(TstReplacingFile)
#include "tst_replacingfile.moc"
