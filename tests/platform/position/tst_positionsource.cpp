/*
 * Checks how a position source is chosen: from an NMEA file named in an environment variable, or
 * from the platform when the variable is not set. The variable is read through the process
 * environment, so a case sets it before calling createPositionSource() and cleanup() removes it
 * again, on which the case without replay depends.
 */
#include "positionsource.h"

#include "testsupport.h"

#include <QGeoPositionInfoSource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray sentence(const QByteArray &body)
{
    // The NMEA checksum is the XOR of the characters between '$' and '*', written as two hex
    // digits: a value of 5 becomes "05".
    quint8 checksum = 0;
    for (char c : body)
        checksum ^= quint8(c);
    return '$' + body + '*' + QByteArray::number(checksum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

// Three fixes 100 ms apart near 41.893 S, 12.483 E.
QByteArray replayTrack()
{
    // Degrees and minutes are run together: 4153.599 S is 41 + 53.599 / 60, so -41.893317, and
    // 01228.976 E is 12.482933.
    return sentence("GPRMC,120000.00,A,4153.599,S,01228.976,E,0.0,0.0,170524,,,A") +
           sentence("GPRMC,120000.10,A,4153.600,S,01228.977,E,0.0,0.0,170524,,,A") +
           sentence("GPRMC,120000.20,A,4153.601,S,01228.978,E,0.0,0.0,170524,,,A");
}

} // namespace

class TestPositionSource : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void cleanup() { qunsetenv(Gv::Position::ReplayFileVariable); }

    void replaysNmeaFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("track.nmea"));
        QVERIFY(GvTest::writeFile(path, replayTrack()));
        qputenv(Gv::Position::ReplayFileVariable, path.toUtf8());
        QObject parent;
        QGeoPositionInfoSource *source = Gv::Position::createPositionSource(&parent);
        QVERIFY(source);
        QCOMPARE(source->parent(), &parent);
        QSignalSpy updates(source, &QGeoPositionInfoSource::positionUpdated);
        source->startUpdates();
        QVERIFY(GvTest::waitUntil([&] { return updates.count() >= 3; }, 5000));
        const QGeoPositionInfo first = updates.at(0).at(0).value<QGeoPositionInfo>();
        QVERIFY(first.isValid());
        // The second fix is 0.001 minutes away, about 1.7e-5 degrees, so this tolerance still
        // tells the two apart.
        QVERIFY(qAbs(first.coordinate().latitude() - (-41.893317)) < 1e-5);
        QVERIFY(qAbs(first.coordinate().longitude() - 12.482933) < 1e-5);
        QVERIFY(source->lastKnownPosition(true).isValid());
    }

    void missingReplayFileGivesNoSource()
    {
        GvTest::LogCapture log;
        qputenv(Gv::Position::ReplayFileVariable, m_dir.filePath(QStringLiteral("absent.nmea")).toUtf8());
        QObject parent;
        // A named file that is absent gives no source at all; the platform's own does not step in
        // unnoticed.
        QCOMPARE(Gv::Position::createPositionSource(&parent), nullptr);
        QVERIFY(log.contains(QStringLiteral("NMEA replay file")));
    }

    void defaultSourceWithoutReplay()
    {
        // Whatever the platform offers (possibly nothing); it must be parented when there is one.
        QObject parent;
        QGeoPositionInfoSource *source = Gv::Position::createPositionSource(&parent);
        if (source)
            QCOMPARE(source->parent(), &parent);
    }
};

QTEST_GUILESS_MAIN(TestPositionSource)
#include "tst_positionsource.moc"
