/*
 * Exercises the logger through its static calls: composing a message from a text and numbered
 * arguments, writing lines to a file with a size limit, capturing them, and logging from several
 * threads at once. Output file name, console switch and size limit belong to the whole process, so
 * cleanup() puts them back before the next case starts. The cases that read the log back first set
 * the limit if they need one, then the file name, log, and clear the name before they look at the
 * disk.
 */
#include "logger.h"
#include "testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <vector>

using Quelto::Logging::CLogger;

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and data row, also when a check failed and
    // returned early, so a file name left set by a failed case does not reach the next one.
    void cleanup()
    {
        CLogger::setOutputFileName(QString());
        CLogger::setPrintToConsole(false);
        CLogger::setMaximumFileSize(CLogger::DefaultMaximumFileSize);
    }

    void composesMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << "OpenGL 2.0 entry points available" << QVariantList() << "OpenGL 2.0 entry points available";
        QTest::newRow("in order") << "File list parser - invalid date detected - %1 %2."
                                  << QVariantList{QStringLiteral("a.jpg"), 7}
                                  << "File list parser - invalid date detected - a.jpg 7.";
        // The number picks the argument, not the place in the text: %2 comes first and gives 2.
        QTest::newRow("swapped") << "%2 then %1" << QVariantList{1, 2} << "2 then 1";
        // Arguments that no placeholder asks for are appended, each after a space, so a text
        // without placeholders still shows its values.
        QTest::newRow("left-over arguments follow")
            << "onConnectionControllerErrorOccurred" << QVariantList{QByteArray("CommunicationErrorTimeout"), 42}
            << "onConnectionControllerErrorOccurred CommunicationErrorTimeout 42";
        QTest::newRow("some placeholders") << "value %1" << QVariantList{1, 2, 3} << "value 1 2 3";
        // %3 has no third argument to take and stays as it is written.
        QTest::newRow("placeholder without argument stays") << "%1 and %3" << QVariantList{QStringLiteral("x")}
                                                            << "x and %3";
        // Replacement is a single pass. Chained QString::arg() calls would give "b b" here, as the
        // %2 brought in by the first argument would be replaced by the second.
        QTest::newRow("argument holding a placeholder is not expanded again")
            << "%1 %2" << QVariantList{QStringLiteral("%2"), QStringLiteral("b")} << "%2 b";
        QTest::newRow("percent text") << "100% done %1" << QVariantList{5} << "100% done 5";
        // %10 is the tenth argument, not %1 followed by a zero. The nine arguments it does not use
        // follow in their order.
        QTest::newRow("two digit placeholder") << "%10"
                                               << QVariantList{0, 1, 2, 3, 4, 5, 6, 7, 8, QStringLiteral("ten")}
                                               << "ten 0 1 2 3 4 5 6 7 8";
        // An invalid variant leaves a visible mark instead of an empty gap.
        QTest::newRow("invalid argument") << "x" << QVariantList{QVariant()} << "x <invalid>";
    }

    void composesMessages()
    {
        QFETCH(QString, text);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, expected);
        QCOMPARE(CLogger::composeMessage(text, arguments), expected);
    }

    void silentBeforeOutputIsSet()
    {
        // No file, no console, no capture: must simply do nothing.
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("Test"), QStringLiteral("nothing %1"), {1});
        QVERIFY(CLogger::outputFileName().isEmpty());
    }

    void writesLinesToFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Gullyvane.log"));
        CLogger::setOutputFileName(path);
        CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("StartUp"), QStringLiteral("probe %1"), {QByteArray("ok")});
        // The name is cleared before reading, so the checks see the file as it is once logging to
        // it has ended.
        CLogger::setOutputFileName(QString());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(file.readAll());
        // Looked for inside the line, because time and level stand in front of the category.
        QVERIFY2(content.contains(QStringLiteral("[StartUp] probe ok")), qPrintable(content));
        QVERIFY(content.contains(QStringLiteral("WARN")));
        QVERIFY(content.endsWith(QLatin1Char('\n')));
    }

    // A year of use cannot fill the tablet: a full file becomes the one before and a new one starts;
    // at most two files are kept, each near the limit.
    void fileStaysBounded()
    {
        // Each message is at least 107 characters long, so 1000 of them make over 100,000 bytes
        // and the 4096 byte limit is reached many times over.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Gullyvane.log"));
        const QString previous = path + QStringLiteral(".1");
        const qint64 limit = 4096;
        // An older file already has the name for the one before. It is 14 bytes long, so the size
        // check on it below fails unless it gets replaced.
        QVERIFY(GvTest::writeFile(previous, "from long ago\n"));
        CLogger::setMaximumFileSize(limit);
        CLogger::setOutputFileName(path);
        const QString filler(100, QLatin1Char('x'));
        for (int i = 0; i < 1000; ++i)
            CLogger::logMessage(CLogger::LogLevelInformation, QStringLiteral("Test"), QStringLiteral("line %1 %2"), {i, filler});
        // Starting a new file leaves the reported name as it was set.
        QCOMPARE(CLogger::outputFileName(), path);
        CLogger::setOutputFileName(QString());

        // Room for the one line that carries a file past the limit: a file is changed only once it
        // is full, so it may end up to a line above 4096 bytes.
        const qint64 longestLine = 200;
        QVERIFY(QFileInfo(path).size() < limit + longestLine);
        QVERIFY(QFileInfo(previous).size() >= limit);
        QVERIFY(QFileInfo(previous).size() < limit + longestLine);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
        QFile last(path);
        QVERIFY(last.open(QIODevice::ReadOnly));
        // The newest line has to be in the current file, not in the one put aside.
        QVERIFY(last.readAll().contains("line 999 "));
    }

    // Where the full file cannot become the one before (a folder in its place), it starts again empty
    // rather than growing without end.
    void fileThatCannotBePutAsideStaysBounded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Gullyvane.log"));
        // A file inside makes ".1" a folder that is not empty, so it can neither be replaced by a
        // rename nor removed as a file.
        QVERIFY(GvTest::writeFile(path + QStringLiteral(".1/kept"), "not ours\n"));
        const qint64 limit = 4096;
        CLogger::setMaximumFileSize(limit);
        CLogger::setOutputFileName(path);
        for (int i = 0; i < 1000; ++i)
            CLogger::logMessage(CLogger::LogLevelInformation, QStringLiteral("Test"), QStringLiteral("line %1 %2"),
                                {i, QString(100, QLatin1Char('x'))});
        QCOMPARE(CLogger::outputFileName(), path);
        CLogger::setOutputFileName(QString());

        QVERIFY2(QFileInfo(path).size() < limit + 200, qPrintable(QString::number(QFileInfo(path).size())));
        QFile last(path);
        QVERIFY(last.open(QIODevice::ReadOnly));
        QVERIFY(last.readAll().contains("line 999 "));
        // The folder's content is left alone: "not ours" and its line end are 9 bytes.
        QCOMPARE(QFile(path + QStringLiteral(".1/kept")).size(), qint64(9));
    }

    // A file already over the limit when the program starts is put aside before the first line.
    void fullFileIsPutAsideAtStart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Gullyvane.log"));
        // 5000 characters and a line end make 5001 bytes, above the limit of 4096 set next.
        QVERIFY(GvTest::writeFile(path, QByteArray(5000, 'o') + '\n'));
        CLogger::setMaximumFileSize(4096);
        CLogger::setOutputFileName(path);
        CLogger::logMessage(CLogger::LogLevelInformation, QStringLiteral("Test"), QStringLiteral("fresh"));
        CLogger::setOutputFileName(QString());
        // The exact size shows that the new line was not added to the old file before the move.
        QCOMPARE(QFileInfo(path + QStringLiteral(".1")).size(), qint64(5001));
        QVERIFY(QFileInfo(path).size() < 200);
    }

    void unwritableFileIsHarmless()
    {
        QTemporaryDir dir;
        // A directory in the file's place cannot be opened as a file.
        CLogger::setOutputFileName(dir.path());
        // A line is logged before the name is checked, so the case holds whether the folder is
        // refused when the name is set or at the first write.
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("Test"), QStringLiteral("x"));
        QVERIFY(CLogger::outputFileName().isEmpty());
    }

    void captureSeesLevelCategoryAndArguments()
    {
        // The capture needs no output file. It gets the composed message, here with the left-over
        // 17 appended, and keeps level and category apart from it.
        GvTest::LogCapture capture;
        CLogger::logMessage(CLogger::LogLevelInformation, QStringLiteral("QueltoWeb"), QStringLiteral("unknown transfer id"), {17});
        QCOMPARE(capture.count(), 1);
        const auto line = capture.lines().first();
        QCOMPARE(line.level, CLogger::LogLevelInformation);
        QCOMPARE(line.category, QStringLiteral("QueltoWeb"));
        QCOMPARE(line.message, QStringLiteral("unknown transfer id 17"));
    }

    void linesStayWholeUnderConcurrentLogging()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("concurrent.log"));
        CLogger::setOutputFileName(path);

        // At most ten threads fit the pattern's single digit, and its letters a to h allow for
        // just these eight.
        const int threads = 8;
        const int perThread = 400;
        std::vector<QThread *> workers;
        for (int t = 0; t < threads; ++t) {
            // The thread number is captured by value, since the loop goes on changing t before the
            // worker runs.
            workers.push_back(QThread::create([t]() {
                for (int i = 0; i < perThread; ++i) {
                    // Number and letter name the same thread: thread 3 writes 200 times 'd'. A
                    // piece of another thread's line would break the run of equal letters.
                    CLogger::logMessage(CLogger::LogLevelInformation, QStringLiteral("Worker"),
                                        QStringLiteral("thread %1 line %2 payload %3"),
                                        {t, i, QString(200, QLatin1Char('a' + t))});
                }
            }));
        }
        // Started only after all are created, so that their writing overlaps as much as possible.
        for (QThread *w : workers)
            w->start();
        for (QThread *w : workers) {
            // Waiting comes first because a QThread must not be destroyed while it runs, and
            // because the file name may be cleared only after the last line is logged.
            w->wait();
            delete w;
        }
        CLogger::setOutputFileName(QString());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // One captured letter and 199 repeats of it make the 200 of the payload. The anchors
        // reject a line with anything before or after it.
        const QRegularExpression whole(QStringLiteral(
            "^\\S+ \\S+ INFO  \\[Worker\\] thread (\\d) line \\d+ payload ([a-h])\\2{199}$"));
        int count = 0;
        for (const QByteArray &line : lines) {
            // Splitting leaves an empty piece after the last line end.
            if (line.isEmpty())
                continue;
            const auto match = whole.match(QString::fromUtf8(line));
            QVERIFY2(match.hasMatch(), line.constData());
            // For 'd' this gives 3, which has to be the thread number in the same line.
            QCOMPARE(match.captured(2).at(0).unicode() - 'a', match.captured(1).toInt());
            ++count;
        }
        // 3200 lines, none lost. They take over 640,000 bytes, so this also relies on the default
        // limit being larger: after a change of file only the newest lines would be found here.
        QCOMPARE(count, threads * perThread);
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
