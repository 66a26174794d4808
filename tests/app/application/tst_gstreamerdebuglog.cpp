// The multimedia log hides the credentials of stream addresses.

#include "gstreamerdebuglog.h"

#include <QTemporaryDir>
#include <QtTest>

#include <gst/gst.h>

GST_DEBUG_CATEGORY_STATIC(gvTestCategory);

class tst_GStreamerDebugLog : public QObject
{
    Q_OBJECT

private slots:
    void masking_data();
    void masking();
    void logFileHoldsNoPassword();
};

void tst_GStreamerDebugLog::masking_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("user and password") << QStringLiteral("location rtsp://admin:s3cret@192.168.0.100:554/live ok")
                                       << QStringLiteral("location rtsp://***@192.168.0.100:554/live ok");
    QTest::newRow("user only") << QStringLiteral("http://guest@host/") << QStringLiteral("http://***@host/");
    QTest::newRow("two addresses") << QStringLiteral("rtsp://a:b@h1/x and rtspt://c:d@h2/y")
                                   << QStringLiteral("rtsp://***@h1/x and rtspt://***@h2/y");
    QTest::newRow("no credentials") << QStringLiteral("rtsp://127.0.0.1:8554/test")
                                    << QStringLiteral("rtsp://127.0.0.1:8554/test");
    QTest::newRow("at sign in the path") << QStringLiteral("rtsp://host/a@b") << QStringLiteral("rtsp://host/a@b");
    QTest::newRow("mail address") << QStringLiteral("mail user@example.org") << QStringLiteral("mail user@example.org");
}

void tst_GStreamerDebugLog::masking()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(GvGStreamerDebugLog::withoutUrlCredentials(text), expected);
}

void tst_GStreamerDebugLog::logFileHoldsNoPassword()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("GStreamer.log"));
    qputenv("GST_DEBUG", "gvtest:6");
    qputenv("GST_DEBUG_FILE", QFile::encodeName(path));
    gst_init(nullptr, nullptr);
    GST_DEBUG_CATEGORY_INIT(gvTestCategory, "gvtest", 0, "test");
    GvGStreamerDebugLog::install();

    GST_CAT_DEBUG(gvTestCategory, "connecting to rtsp://admin:s3cret@127.0.0.1:8554/live");
    GST_CAT_TRACE(gvTestCategory, "beyond the threshold");

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("connecting to rtsp://***@127.0.0.1:8554/live"), text.constData());
    QVERIFY(!text.contains("s3cret"));
    QVERIFY(!text.contains("beyond the threshold"));
}

QTEST_GUILESS_MAIN(tst_GStreamerDebugLog)
#include "tst_gstreamerdebuglog.moc"
