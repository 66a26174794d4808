/*
 * Feeds hand-written byte streams to CVROFrameReader and compares the events it yields with short
 * text traces. Bytes go in through append(), describe() then drains next() until it returns false,
 * and the count of bytes still buffered closes the trace, so a row checks both what was recognised
 * and what was kept waiting. A separate table checks the static frameSize() on bare headers, and
 * the last test drains after each single byte.
 */
#include "families/vro/vroframereader.h"

#include <QtTest>

using Ryn::Communication::CVROFrameReader;

class TestVROFrameReader : public QObject
{
    Q_OBJECT

private slots:
    void events_data();
    void events();
    void frameSizeDoesNotWrap_data();
    void frameSizeDoesNotWrap();
    void byteByByte();
};

// One letter per event: A ack, N nak, F<id> frame, D discarded; "|" ends, then the bytes left.
static QString describe(CVROFrameReader &reader)
{
    QString out;
    CVROFrameReader::Event event;
    int guard = 0;
    // The guard ends the loop should next() keep returning true: the 1000th event is taken but not
    // written, so a trace holds at most 999 events.
    while (reader.next(event) && ++guard < 1000) {
        switch (event.type) {
        case CVROFrameReader::EventAck:
            out += QLatin1Char('A');
            break;
        case CVROFrameReader::EventNak:
            out += QLatin1Char('N');
            break;
        case CVROFrameReader::EventFrame:
            out += QLatin1Char('F') + QString::number(event.message.id()) + QLatin1Char(' ');
            break;
        case CVROFrameReader::EventDiscarded:
            out += QLatin1Char('D');
            break;
        }
    }
    return out + QLatin1Char('|') + QString::number(reader.bufferedBytes());
}

void TestVROFrameReader::events_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    const auto hex = [](const char *t) { return QByteArray::fromHex(QByteArray(t)); };
    QTest::newRow("ack and reply in one read") << hex("06022A0101005F03") << QStringLiteral("AF42 |0");
    QTest::newRow("nak") << hex("15") << QStringLiteral("N|0");
    QTest::newRow("two frames") << hex("022A0101005F03" "021101020040" "0003") << QStringLiteral("F42 F17 |0");
    QTest::newRow("numbered frame") << hex("02FD8101000107" "0003") << QStringLiteral("F253 |0");
    // The length field 01 00 announces one payload byte, so the frame needs 1 + 6 = 7 bytes; the 5
    // present stay buffered without an event.
    QTest::newRow("half a frame waits") << hex("022A010100") << QStringLiteral("|5");
    QTest::newRow("four bytes wait") << hex("022A0101") << QStringLiteral("|4");
    // There is no resynchronising: the complete frame behind 0x55 is lost too, and the whole loss
    // is reported as one event.
    QTest::newRow("stray byte drops everything") << hex("55022A0101005F03") << QStringLiteral("D|0");
    QTest::newRow("stray byte after a frame") << hex("022A0101005F03" "AA06") << QStringLiteral("F42 D|0");
    QTest::newRow("frame without ETX drops everything") << hex("022A0101005FFF" "06") << QStringLiteral("D|0");
    // 0xFFFA + 6 is 0x10000, which would be 0 in 16-bit arithmetic, so the total has to be
    // computed in a wider type.
    QTest::newRow("length 0xFFFA waits instead of cutting nothing")
        << hex("020101FAFF") << QStringLiteral("|5");
    QTest::newRow("numbered length 0xFFF8 waits") << hex("020181F8FF00") << QStringLiteral("|6");
}

void TestVROFrameReader::events()
{
    QFETCH(QByteArray, bytes);
    CVROFrameReader reader;
    reader.append(bytes);
    QTEST(describe(reader), "expected");
}

void TestVROFrameReader::frameSizeDoesNotWrap_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("size");
    const auto hex = [](const char *t) { return QByteArray::fromHex(QByteArray(t)); };
    // Three bytes end before the length field, and 0 stands for a size that is not known yet.
    QTest::newRow("short") << hex("02FD01") << 0;
    QTest::newRow("empty payload") << hex("02FD010000") << 6;
    QTest::newRow("numbered empty payload") << hex("02FD810000") << 8;
    QTest::newRow("0xFFFA") << hex("020101FAFF") << 0xFFFA + 6;
    QTest::newRow("0xFFFF numbered") << hex("020181FFFF") << 0xFFFF + 8;
}

void TestVROFrameReader::frameSizeDoesNotWrap()
{
    QFETCH(QByteArray, header);
    QTEST(CVROFrameReader::frameSize(header), "size");
}

void TestVROFrameReader::byteByByte()
{
    const QByteArray stream = QByteArray::fromHex("06" "022A0101005F03" "15" "02FE01050059514200" "00" "03");
    CVROFrameReader reader;
    QString all;
    for (char c : stream) {
        reader.append(QByteArray(1, c));
        // Draining after each byte proves that a partial frame survives between calls; the part
        // from the bar on is cut off because the buffered count changes with each step.
        QString part = describe(reader);
        all += part.left(part.indexOf(QLatin1Char('|')));
    }
    QCOMPARE(all, QStringLiteral("AF42 NF254 "));
    QVERIFY(reader.isEmpty());
}

QTEST_GUILESS_MAIN(TestVROFrameReader)
#include "tst_vroframereader.moc"
