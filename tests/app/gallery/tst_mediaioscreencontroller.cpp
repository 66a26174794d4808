// The transfer screen base: the estimate of the time left and its text, and the one cancel.

#include "mediaioscreencontroller.h"

#include "messages/errorcode.h"
#include "testsupport.h"
#include "translator.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A transfer whose progress and elapsed time the test sets.
class ScriptedTransfer : public CMediaIOScreenController
{
public:
    void pauseOperation() override {}
    void resumeOperation() override {}
    // Counts the calls and leaves running as the test set it, so a second request still meets a
    // transfer in progress.
    void cancelCurrentOperation() override { ++cancels; }
    bool operationInProgress() const override { return running; }
    QString currentFileName() const override { return QString(); }
    int currentFileProgress() const override { return 0; }
    int overallProgress() const override { return progress; }
    qint64 elapsedSinceStart() const override { return elapsed; }

    using CMediaIOScreenController::setEstimatedTimeRemaining;
    using CMediaIOScreenController::updateEstimatedTimeRemaining;

    bool running = false;
    int progress = 0;
    // A negative time stands for a transfer that has not started, so a fresh object has nothing to
    // estimate from.
    qint64 elapsed = -1;
    int cancels = 0;
};

} // namespace

// Each test builds its own ScriptedTransfer, so no estimate or cancel flag carries over. The
// message translator is shared by the whole process, and the test that installs one must take it
// out again.
class tst_MediaIOScreenController : public QObject
{
    Q_OBJECT

private slots:
    void estimate_data();
    void estimate();
    void text_data();
    void text();
    void startsNotAvailable();
    void unchangedEstimateIsNotAnnounced();
    void estimateFollowsTheLanguage();
    void cancelOnceWhileRunning();
};

void tst_MediaIOScreenController::estimate_data()
{
    // The values in the rows must have exactly the column's type, hence the qint64 casts below; a
    // plain int would trip Qt Test's type check at run time.
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // The time left is elapsed * (100 - progress) / progress: 30 s * 75 / 25 = 90 s, which the
    // text rounds up to 2 minutes.
    QTest::newRow("a quarter after 30 s") << qint64(30000) << 25 << 90 << QStringLiteral("2 minutes");
    QTest::newRow("half after 50 s") << qint64(50000) << 50 << 50 << QStringLiteral("Less than 1 minute");
    // Without progress there is no rate to project from, and dividing by it must be avoided; the
    // estimate stays 0.
    QTest::newRow("no progress") << qint64(50000) << 0 << 0 << QStringLiteral("Not available");
    // The progress of 40 counts for nothing while the elapsed time is negative.
    QTest::newRow("not started") << qint64(-1) << 40 << 0 << QStringLiteral("Not available");
    // At 100 nothing is left, 80 s * 0 / 100 = 0, and 0 reads as no estimate rather than as a
    // short time.
    QTest::newRow("done") << qint64(80000) << 100 << 0 << QStringLiteral("Not available");
}

void tst_MediaIOScreenController::estimate()
{
    QFETCH(qint64, elapsed);
    QFETCH(int, progress);
    QFETCH(int, seconds);
    QFETCH(QString, text);
    ScriptedTransfer transfer;
    transfer.elapsed = elapsed;
    transfer.progress = progress;
    // The estimate is worked out from the two overrides, so both values have to be set before this
    // call.
    transfer.updateEstimatedTimeRemaining();
    QCOMPARE(transfer.estimatedSecondsRemaining(), seconds);
    QCOMPARE(transfer.estimatedTimeRemaining(), text);
}

void tst_MediaIOScreenController::text_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // Exactly 0 means that no estimate is known. A negative number is not treated that way and
    // falls under the text for less than a minute.
    QTest::newRow("0") << 0 << QStringLiteral("Not available");
    QTest::newRow("negative") << -5 << QStringLiteral("Less than 1 minute");
    QTest::newRow("59") << 59 << QStringLiteral("Less than 1 minute");
    QTest::newRow("60") << 60 << QStringLiteral("1 minute");
    // From 60 s on, minutes are rounded to the nearest: 89 / 60 is 1.48 and gives 1, while 90 / 60
    // is 1.5 and gives 2.
    QTest::newRow("89") << 89 << QStringLiteral("1 minute");
    QTest::newRow("90") << 90 << QStringLiteral("2 minutes");
    // Minutes are not gathered into hours.
    QTest::newRow("an hour") << 3600 << QStringLiteral("60 minutes");
}

void tst_MediaIOScreenController::text()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(CMediaIOScreenController::estimatedTimeText(seconds), text);
}

void tst_MediaIOScreenController::startsNotAvailable()
{
    ScriptedTransfer transfer;
    QCOMPARE(transfer.estimatedTimeRemaining(), QStringLiteral("Not available"));
    QVERIFY(!transfer.cancelInProgress());
    QVERIFY(transfer.queryProcessedFiles().isEmpty());
}

void tst_MediaIOScreenController::unchangedEstimateIsNotAnnounced()
{
    ScriptedTransfer transfer;
    QSignalSpy changed(&transfer, &CMediaIOScreenController::estimatedTimeRemainingChanged);
    // The estimate starts at 0, so setting 0 is no change and must not emit.
    transfer.setEstimatedTimeRemaining(0);
    QCOMPARE(changed.count(), 0);
    transfer.setEstimatedTimeRemaining(120);
    transfer.setEstimatedTimeRemaining(120);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(transfer.estimatedTimeRemaining(), QStringLiteral("2 minutes"));
}

// The estimate shown is said again in the language chosen while the transfer runs.
void tst_MediaIOScreenController::estimateFollowsTheLanguage()
{
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("translation.lng"));
    // The first row names the languages and the next gives one key with its text in each; U+2194
    // separates the columns. {0} takes the number of minutes. The separator is not ASCII, hence
    // the UTF-8 bytes.
    QVERIFY(GvTest::writeFile(table, QStringLiteral("Keys\u2194ENG_USA\u2194DEU_D\n"
                                                    "Halvorstead.Peerscope.App.MediaIOScreenController.Txt."
                                                    "MoreThanOneMinute\u2194{0} minutes\u2194{0} Minuten\n")
                                         .toUtf8()));
    Quelto::Translation::CTranslator translator;
    QVERIFY(translator.loadTranslationsFromFile(table));
    translator.setCurrentLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setMessageTranslator(&translator);
    // Declared after the translator, so it runs before the translator is destroyed and the
    // process-wide pointer does not outlive its object, even when a check above the end returns
    // early.
    const auto withdraw = qScopeGuard([] { setMessageTranslator(nullptr); });

    ScriptedTransfer transfer;
    transfer.setEstimatedTimeRemaining(120);
    QCOMPARE(transfer.estimatedTimeRemaining(), QStringLiteral("2 minutes"));
    // The spy starts after the first estimate was set, so it counts just what the language change
    // causes.
    QSignalSpy changed(&transfer, &CMediaIOScreenController::estimatedTimeRemainingChanged);
    translator.setCurrentLocale(QLocale(QLocale::German, QLocale::Germany));
    // The seconds are still 120 but their text differs, so the change signal is due although the
    // number stayed the same.
    announceLanguageChange();
    QCOMPARE(transfer.estimatedTimeRemaining(), QStringLiteral("2 Minuten"));
    QCOMPARE(changed.count(), 1);
}

void tst_MediaIOScreenController::cancelOnceWhileRunning()
{
    ScriptedTransfer transfer;
    QSignalSpy cancelling(&transfer, &CMediaIOScreenController::cancelInProgressChanged);
    // With nothing running the request is dropped: it neither reaches the subclass nor raises the
    // flag.
    transfer.cancelOperation();
    QCOMPARE(transfer.cancels, 0);
    QCOMPARE(cancelling.count(), 0);
    transfer.running = true;
    transfer.cancelOperation();
    // The transfer still reports itself as running here, so it is the cancel already in progress
    // that stops this second request.
    transfer.cancelOperation();
    QCOMPARE(transfer.cancels, 1);
    QCOMPARE(cancelling.count(), 1);
    QVERIFY(transfer.cancelInProgress());
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_MediaIOScreenController)
#include "tst_mediaioscreencontroller.moc"
