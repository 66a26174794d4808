/*
 * Checks the multimedia value types from two sides. The enumerations are looked up by name through
 * Qt's meta-object system, the way QML reaches them, and compared with fixed numbers from a table.
 * The image metadata tests build small records, copy them and change one side to see what the
 * other keeps, then write to a record by property name. Each test builds its own objects, so none
 * depends on another having run.
 */
#include "multimedia/imagemetadata.h"
#include "multimedia/multimediatypes.h"

#include <QMetaEnum>
#include <QtTest>

#include <cmath>

using Ryn::MultimediaTypes;
using Ryn::Multimedia::CImageMetaData;

// The enumeration values are shared with QML and stored settings; the metadata record is
// shared between copies.
class TestMultimediaValues : public QObject
{
    Q_OBJECT

private slots:
    // The expected values are plain numbers, not the C++ enumerators. Inserting an enumerator
    // ahead of one of these shifts its value and fails its row, while a comparison with the
    // constant itself would pass after any renumbering.
    void enumeratorsByName_data()
    {
        QTest::addColumn<QByteArray>("enumeration");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("value");
        QTest::newRow("streaming resuming") << QByteArray("StreamingState") << QByteArray("StreamingResuming") << 5;
        QTest::newRow("corrupted data") << QByteArray("StreamingError") << QByteArray("StreamingErrorCorruptedStreamData") << 5;
        QTest::newRow("capture internal") << QByteArray("StreamingError") << QByteArray("StreamingErrorImageCaptureInternal") << 6;
        QTest::newRow("recording ending") << QByteArray("RecordingState") << QByteArray("RecordingEnding") << 4;
        QTest::newRow("nothing recorded") << QByteArray("RecordingError") << QByteArray("RecordingErrorNothingRecorded") << 3;
        QTest::newRow("jpeg") << QByteArray("ImageOutputFormat") << QByteArray("ImageOutputFormatJPEG") << 2;
        QTest::newRow("720p 29.97") << QByteArray("VideoConfig") << QByteArray("VideoConfig720P29_97FPS") << 5;
        QTest::newRow("1080p 29.97") << QByteArray("VideoConfig") << QByteArray("VideoConfig1080P29_97FPS") << 10;
        QTest::newRow("1440p") << QByteArray("VideoConfig") << QByteArray("VideoConfig1440P30FPS") << 13;
        QTest::newRow("1440p resolution") << QByteArray("VideoResolution") << QByteArray("VideoResolution1440P") << 5;
        QTest::newRow("8 MP") << QByteArray("PhotoResolution") << QByteArray("PhotoResolution8MP") << 3;
        QTest::newRow("authentication") << QByteArray("StreamConfigError") << QByteArray("StreamConfigErrorAuthentication") << 4;
        QTest::newRow("playback capture") << QByteArray("PlaybackError") << QByteArray("PlaybackErrorImageCaptureInternal") << 3;
    }

    void enumeratorsByName()
    {
        QFETCH(QByteArray, enumeration);
        QFETCH(QByteArray, key);
        QFETCH(int, value);
        const QMetaObject& meta = MultimediaTypes::staticMetaObject;
        // The index is -1 when the meta-object knows no enumeration of that name, for example
        // after a rename.
        const int index = meta.indexOfEnumerator(enumeration.constData());
        QVERIFY(index >= 0);
        // For an unknown key keyToValue returns -1, which could also be a real value; ok tells the
        // two apart.
        bool ok = false;
        QCOMPARE(meta.enumerator(index).keyToValue(key.constData(), &ok), value);
        QVERIFY(ok);
        // The name includes the namespace, so moving the class fails here even when its
        // enumerators stay the same.
        QCOMPARE(QByteArray(meta.className()), QByteArray("Ryn::MultimediaTypes"));
    }

    void newMetaDataHasNoCoordinates()
    {
        CImageMetaData metaData;
        // NaN marks a coordinate as not set. Zero could not, as it is a real altitude, latitude or
        // longitude; and NaN is unequal even to itself, hence isnan.
        QVERIFY(std::isnan(metaData.altitude()));
        QVERIFY(std::isnan(metaData.latitude()));
        QVERIFY(std::isnan(metaData.longitude()));
        QVERIFY(!metaData.timeStamp().isValid());
        QVERIFY(metaData.comment().isNull());
        QVERIFY(!metaData.hasValidCoordinates());
    }

    void anyCoordinateMakesThemValid_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("altitude") << 0;
        QTest::newRow("latitude") << 1;
        QTest::newRow("longitude") << 2;
    }

    void anyCoordinateMakesThemValid()
    {
        QFETCH(int, which);
        CImageMetaData metaData;
        // Each setter gets 0, the value that a test for "not zero" would take for unset.
        if (which == 0)
            metaData.setAltitude(0);
        else if (which == 1)
            metaData.setLatitude(0);
        else
            metaData.setLongitude(0);
        QVERIFY(metaData.hasValidCoordinates());
        // One of the three is expected to hold a number. With which = 1, altitude and longitude
        // must still be NaN and latitude must not.
        QCOMPARE(std::isnan(metaData.altitude()), which != 0);
        QCOMPARE(std::isnan(metaData.latitude()), which != 1);
        QCOMPARE(std::isnan(metaData.longitude()), which != 2);
    }

    void copiesShareUntilChanged()
    {
        CImageMetaData original;
        original.setComment(QStringLiteral("Haltung 7"));
        original.setLatitude(48.1);
        CImageMetaData copy(original);
        QVERIFY(copy == original);
        QCOMPARE(copy.comment(), QStringLiteral("Haltung 7"));

        // The setter has to give the copy a record of its own before it writes, or the new comment
        // would show up in the original too.
        copy.setComment(QStringLiteral("changed"));
        QVERIFY(copy != original);
        QCOMPARE(original.comment(), QStringLiteral("Haltung 7"));

        // Separately built objects with equal values are different records.
        CImageMetaData other;
        other.setComment(QStringLiteral("Haltung 7"));
        other.setLatitude(48.1);
        // Equality means the same shared record, so it cannot tell whether two records from
        // different sources have the same contents.
        QVERIFY(other != original);
    }

    void clearLeavesOtherOwnersAlone()
    {
        CImageMetaData original;
        original.setComment(QStringLiteral("kept"));
        original.setTimeStamp(QDateTime::currentDateTimeUtc());
        original.setAltitude(312.5);
        CImageMetaData copy = original;
        // Clearing must not reset the fields in place, as the original still uses that record.
        copy.clear();
        QVERIFY(copy.comment().isNull());
        QVERIFY(!copy.timeStamp().isValid());
        QVERIFY(std::isnan(copy.altitude()));
        QVERIFY(!copy.hasValidCoordinates());
        QCOMPARE(original.comment(), QStringLiteral("kept"));
        QCOMPARE(original.altitude(), 312.5);
        QVERIFY(original.hasValidCoordinates());
    }

    void gadgetPropertiesForQml()
    {
        const QMetaObject& meta = CImageMetaData::staticMetaObject;
        QCOMPARE(QByteArray(meta.className()), QByteArray("Ryn::Multimedia::CImageMetaData"));
        CImageMetaData metaData;
        // An unknown property name gives index -1 and an invalid property whose write returns
        // false, so the check also catches a renamed property or a value that cannot be converted.
        QVERIFY(meta.property(meta.indexOfProperty("comment")).writeOnGadget(&metaData, QStringLiteral("via QML")));
        QVERIFY(meta.property(meta.indexOfProperty("latitude")).writeOnGadget(&metaData, 12.5));
        QCOMPARE(metaData.comment(), QStringLiteral("via QML"));
        QCOMPARE(metaData.latitude(), 12.5);
        QVERIFY(metaData.hasValidCoordinates());
    }
};

QTEST_GUILESS_MAIN(TestMultimediaValues)
#include "tst_multimediavalues.moc"
