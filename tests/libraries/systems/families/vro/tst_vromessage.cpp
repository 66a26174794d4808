/*
 * Pins down how CVROMessage maps to and from bytes, and what each builder function puts into a
 * message. The expected frames show the layout: 02, id, kind, a two-byte little-endian payload
 * length, the payload, an optional two-byte little-endian extra, then 03. The high bit of the kind
 * byte tells whether the extra is there. Multi-byte payload values are big-endian, the opposite of
 * the length and the extra. Writing, parsing and builders are table-driven, while the remaining
 * tests check typed reads, text handling and clear() directly on messages.
 */
#include "families/vro/vromessage.h"
#include "families/vro/vromessagebuilders.h"

#include <QtTest>

#include <functional>

using Ryn::Communication::CVROMessage;
using namespace Ryn::Communication;

// Lets a std::function travel through the QVariant-based test table, so that addColumn and QFETCH
// in the builders test accept it.
Q_DECLARE_METATYPE(std::function<CVROMessage()>)

class TestVROMessage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test does not run a slot ending in _data as a test of its own; it calls it to fill the
    // table for the slot of the same name, so the two names must stay in step.
    void toFrame_data();
    void toFrame();
    void fromFrame_data();
    void fromFrame();
    void frameRoundTrip();
    void builders_data();
    void builders();
    void queryBuildersCarryNoPayload();
    void payloadReads();
    void failedReadLeavesValueUntouched();
    void readString_data();
    void readString();
    void overlayText();
    void clearKeepsPriority();
};

// Adjacent string literals are joined before decoding, so a split inside the hex text, even in the
// middle of a byte, does not change the result.
static QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

void TestVROMessage::toFrame_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("hasExtra");
    QTest::addColumn<quint16>("extra");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("query 253 unnumbered") << 253u << 1u << QByteArray() << false << quint16(0) << hex("02FD01000003");
    // The extra flag turns kind 1 into 0x81, and 0x1234 is sent low byte first as 34 12. The
    // length stays 0 because it counts the payload only, not the extra.
    QTest::newRow("query 253 numbered") << 253u << 1u << QByteArray() << true << quint16(0x1234)
                                        << hex("02FD8100003412" "03");
    // 16384 is 0x4000 and goes out as 40 00, while the length 2 goes out as 02 00.
    QTest::newRow("zoom position 16384: payload big-endian, length little-endian")
        << 17u << 2u << hex("4000") << false << quint16(0) << hex("021102020040" "0003");
    QTest::newRow("focus speed -100") << 19u << 0u << hex("9C") << false << quint16(0) << hex("0213000100" "9C03");
    // 1.5 is 3FC00000 as an IEEE 754 single. Kind 2 with the flag becomes 82, the length is 4, and
    // the extra 1 follows the float as 01 00.
    QTest::newRow("distance counter 1.5 numbered 1") << 52u << 2u << hex("3FC00000") << true << quint16(1)
                                                   << hex("0234820400" "3FC00000" "0100" "03");
    // The frame has one byte for the id, so 0x1FD is sent as FD and cannot be told apart from id
    // 253 by the receiver.
    QTest::newRow("id above 255 keeps its low byte") << 0x1FDu << 1u << QByteArray() << false << quint16(0)
                                                     << hex("02FD01000003");
    // Bit 7 of the kind byte belongs to the extra flag. Kind 0xFF is therefore cut to 7F, or the
    // receiver would expect two extra bytes that are not there.
    QTest::newRow("kind keeps 7 bits") << 42u << 0xFFu << QByteArray() << false << quint16(0)
                                       << hex("022A7F000003");
    // 300 is 0x012C, so the length reads 2C 01; this row needs both length bytes.
    QByteArray big(300, '\x11');
    QTest::newRow("300-byte payload") << 1u << 2u << big << false << quint16(0)
                                      << (hex("0201022C01") + big + hex("03"));
}

void TestVROMessage::toFrame()
{
    QFETCH(quint32, id);
    QFETCH(quint32, kind);
    QFETCH(QByteArray, payload);
    QFETCH(bool, hasExtra);
    QFETCH(quint16, extra);
    QFETCH(QByteArray, frame);

    CVROMessage message(id, kind);
    message.setPayload(payload);
    message.setHasExtra(hasExtra);
    message.setExtra(extra);
    QCOMPARE(message.toFrame().toHex(' '), frame.toHex(' '));
    // Six bytes are fixed: start, id, kind, two for the length and the end byte. The extra adds
    // two more, so the 300-byte payload without it gives 306.
    QCOMPARE(message.toFrame().size(), payload.size() + (hasExtra ? 8 : 6));
}

void TestVROMessage::fromFrame_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<bool>("hasExtra");
    QTest::addColumn<quint16>("extra");
    QTest::addColumn<QByteArray>("payload");

    // Parsing has no failure result. Whatever the input is too short to supply keeps its default
    // of zero, false or empty, as this row and the next few show.
    QTest::newRow("empty") << QByteArray() << 0u << 0u << false << quint16(0) << QByteArray();
    QTest::newRow("STX only") << hex("02") << 0u << 0u << false << quint16(0) << QByteArray();
    QTest::newRow("id only") << hex("02FD") << 253u << 0u << false << quint16(0) << QByteArray();
    // 0x81 is split into kind 1 and the extra flag. The flag is reported even though the frame
    // ends before any extra value.
    QTest::newRow("header without length") << hex("02FD81") << 253u << 1u << true << quint16(0) << QByteArray();
    // With the flag set a complete frame has at least 8 bytes. At 6 or 7 bytes the extra reads as
    // 0 and the payload stays empty, so the leftover 01 in the next row ends up in neither.
    QTest::newRow("6 bytes with extra bit: no payload, extra 0")
        << hex("021182000003") << 17u << 2u << true << quint16(0) << QByteArray();
    QTest::newRow("7 bytes with extra bit") << hex("02118200000103") << 17u << 2u << true << quint16(0)
                                            << QByteArray();
    QTest::newRow("numbered empty") << hex("02FD8100003412" "03") << 253u << 1u << true << quint16(0x1234)
                                    << QByteArray();
    QTest::newRow("battery reply") << hex("022A0101005F03") << 42u << 1u << false << quint16(0) << hex("5F");
    // The bytes are 02 28 81, length 03 00, payload FE 32 02, extra 07 00 and 03. The payload
    // stops before the extra, which is read as 7.
    QTest::newRow("numbered climate reply") << hex("022881030" "0FE3202" "0700" "03") << 40u << 1u << true
                                            << quint16(7) << hex("FE3202");
    // The payload size follows from the frame size: 7 bytes less the 6 fixed ones leaves the
    // single byte 5F, whatever the length field says. A caller must therefore pass exactly one
    // frame, already cut to size.
    QTest::newRow("length field not examined") << hex("022A01FFFF5F03") << 42u << 1u << false << quint16(0)
                                               << hex("5F");
    // The end byte is left out of the payload but not compared with 03. Checking it falls to the
    // frame reader, whose own test expects a frame ending in FF to be discarded.
    QTest::newRow("final byte not examined") << hex("022A0101005FFF") << 42u << 1u << false << quint16(0)
                                             << hex("5F");
}

void TestVROMessage::fromFrame()
{
    QFETCH(QByteArray, frame);
    const CVROMessage message = CVROMessage::fromFrame(frame);
    QTEST(message.id(), "id");
    QTEST(message.kind(), "kind");
    QTEST(message.hasExtra(), "hasExtra");
    QTEST(message.extra(), "extra");
    QTEST(message.payload(), "payload");
    // Priority has no place in the frame, so a parsed message starts at 0.
    QCOMPARE(message.priority(), 0);
}

void TestVROMessage::frameRoundTrip()
{
    // The extra is set in both passes but written only when the flag is on. Without the flag
    // 0xBEEF is dropped and the parsed message reports 0.
    for (bool numbered : {false, true}) {
        CVROMessage message = createOverlayTextMessage(2, QStringLiteral("Manhole 7"));
        message.setHasExtra(numbered);
        message.setExtra(0xBEEF);
        const CVROMessage parsed = CVROMessage::fromFrame(message.toFrame());
        QCOMPARE(parsed.id(), message.id());
        QCOMPARE(parsed.kind(), message.kind());
        QCOMPARE(parsed.payload(), message.payload());
        QCOMPARE(parsed.hasExtra(), numbered);
        QCOMPARE(parsed.extra(), numbered ? quint16(0xBEEF) : quint16(0));
    }
}

void TestVROMessage::builders_data()
{
    QTest::addColumn<std::function<CVROMessage()>>("build");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<QByteArray>("payload");

    using B = std::function<CVROMessage()>;
    // The rows hold callables, so a builder runs inside the test for its own row and not while the
    // table is being filled.
    QTest::newRow("camera power 10 (shutdown)") << B([] { return createCameraPowerMessage(10); }) << 16u << 0u
                                                << hex("0A");
    // Speeds are one signed byte in two's complement, so -1 becomes FF and, further down, -128
    // becomes 80.
    QTest::newRow("zoom speed -1") << B([] { return createZoomSpeedMessage(-1); }) << 17u << 0u << hex("FF");
    QTest::newRow("zoom position 31424") << B([] { return createZoomPositionMessage(31424); }) << 17u << 2u
                                         << hex("7AC0");
    QTest::newRow("digital zoom on") << B([] { return createDigitalZoomMessage(true); }) << 18u << 2u << hex("01");
    QTest::newRow("focus speed 100") << B([] { return createFocusSpeedMessage(100); }) << 19u << 0u << hex("64");
    QTest::newRow("auto focus off") << B([] { return createAutoFocusMessage(false); }) << 20u << 2u << hex("00");
    QTest::newRow("AE on") << B([] { return createAEAutoModeMessage(true); }) << 23u << 2u << hex("01");
    QTest::newRow("shutter step up") << B([] { return createShutterStepMessage(0x81); }) << 24u << 0u << hex("81");
    QTest::newRow("defog on") << B([] { return createDefogModeMessage(true); }) << 25u << 2u << hex("01");
    QTest::newRow("flip on") << B([] { return createPictureFlipMessage(true); }) << 26u << 2u << hex("01");
    QTest::newRow("stabilizer on") << B([] { return createPictureStabilizerMessage(true); }) << 27u << 2u
                                   << hex("01");
    // Positions take two bytes, high byte first: -2 is FF FE, and the tilt position 300 is 01 2C.
    QTest::newRow("pan position -2") << B([] { return createPanPositionMessage(-2); }) << 34u << 2u << hex("FFFE");
    QTest::newRow("pan speed -128") << B([] { return createPanSpeedMessage(-128); }) << 35u << 0u << hex("80");
    QTest::newRow("tilt position 300") << B([] { return createTiltPositionMessage(300); }) << 36u << 2u
                                       << hex("012C");
    QTest::newRow("tilt speed 5") << B([] { return createTiltSpeedMessage(5); }) << 37u << 0u << hex("05");
    QTest::newRow("light 100") << B([] { return createLightIntensityMessage(100); }) << 38u << 0u << hex("64");
    QTest::newRow("booster on") << B([] { return createLightBoosterMessage(true); }) << 39u << 0u << hex("01");
    QTest::newRow("enhancement on") << B([] { return createPictureEnhancementMessage(true); }) << 43u << 2u
                                    << hex("01");
    QTest::newRow("laser on") << B([] { return createDistanceLaserMessage(true); }) << 44u << 0u << hex("01");
    QTest::newRow("distance counter 1.5") << B([] { return createDistanceCounterMessage(1.5f); }) << 52u << 2u
                                          << hex("3FC00000");
    QTest::newRow("distance counter -2") << B([] { return createDistanceCounterMessage(-2.0f); }) << 52u << 2u
                                         << hex("C0000000");
    QTest::newRow("locator 33 kHz") << B([] { return createLocatorMessage(33); }) << 85u << 0u << hex("21");
    // Id 253 serves several messages that differ in kind and payload: kind 0 without payload
    // polls, kind 2 with 00 claims, kind 2 with 01 releases, and kind 1 is the query tested below.
    QTest::newRow("control poll") << B([] { return createControlStatePollMessage(); }) << 253u << 0u
                                  << QByteArray();
    QTest::newRow("control claim") << B([] { return createControlIdMessage(0); }) << 253u << 2u << hex("00");
    QTest::newRow("control release") << B([] { return createControlIdMessage(1); }) << 253u << 2u << hex("01");
    QTest::newRow("overlay on") << B([] { return createOverlayOnMessage(); }) << 128u << 0u << QByteArray();
    QTest::newRow("overlay off") << B([] { return createOverlayOffMessage(); }) << 129u << 0u << QByteArray();
    QTest::newRow("overlay clear") << B([] { return createOverlayClearMessage(); }) << 136u << 0u << QByteArray();
    // Three arguments give four payload bytes; the builder adds the closing 00 itself.
    QTest::newRow("overlay attributes") << B([] { return createOverlayTextAttributesMessage(1, 2, 3); }) << 146u
                                        << 2u << hex("01020300");
    // The first argument becomes the leading byte 03, then the text follows in upper case with a
    // terminating zero: 41 42 43 00.
    QTest::newRow("overlay text") << B([] { return createOverlayTextMessage(3, QStringLiteral("abc")); }) << 152u
                                  << 2u << hex("0341424300");
}

void TestVROMessage::builders()
{
    QFETCH(std::function<CVROMessage()>, build);
    const CVROMessage message = build();
    QTEST(message.id(), "id");
    QTEST(message.kind(), "kind");
    QFETCH(QByteArray, payload);
    QCOMPARE(message.payload().toHex(' '), payload.toHex(' '));
    QCOMPARE(message.priority(), 0);
    // Builders leave the extra off, so numbering a message is up to whoever sends it.
    QVERIFY(!message.hasExtra());
}

void TestVROMessage::queryBuildersCarryNoPayload()
{
    // Each entry pairs the expected id with a built query. An id can mean different things when
    // queried and when set: 35 returns the pan motor current here but sets the pan speed in the
    // builder table, and 19 queries the focus position but sets the focus speed.
    const QList<QPair<quint32, CVROMessage>> queries = {
        {16, createCameraPowerQueryMessage()},       {17, createZoomPositionQueryMessage()},
        {18, createDigitalZoomQueryMessage()},       {19, createFocusPositionQueryMessage()},
        {20, createAutoFocusQueryMessage()},         {23, createAEAutoModeQueryMessage()},
        {24, createShutterQueryMessage()},           {25, createDefogModeQueryMessage()},
        {26, createPictureFlipQueryMessage()},       {27, createPictureStabilizerQueryMessage()},
        {34, createPanPositionQueryMessage()},       {35, createPanMotorCurrentQueryMessage()},
        {36, createTiltPositionQueryMessage()},      {37, createTiltMotorCurrentQueryMessage()},
        {38, createLightIntensityQueryMessage()},    {39, createLightBoosterQueryMessage()},
        {40, createCameraClimateQueryMessage()},     {41, createCameraPressureQueryMessage()},
        {42, createBatteryPowerQueryMessage()},      {43, createPictureEnhancementQueryMessage()},
        {44, createDistanceLaserQueryMessage()},     {49, createHourCounterQueryMessage()},
        {50, createSystemReadyStateQueryMessage()},  {51, createLightControlTypeQueryMessage()},
        {52, createDistanceCounterQueryMessage()},   {85, createLocatorQueryMessage()},
        {251, createInclinationQueryMessage()},      {252, createErrorLogQueryMessage()},
        {253, createControlIdQueryMessage()},        {254, createHardwareIdQueryMessage()},
        {255, createSoftwareVersionQueryMessage()},
    };
    for (const auto &entry : queries) {
        QCOMPARE(entry.second.id(), entry.first);
        // Kind 1 with an empty payload marks a query; the setters above share these ids but use
        // kind 0 or 2.
        QCOMPARE(entry.second.kind(), 1u);
        QCOMPARE(entry.second.payloadSize(), quint16(0));
    }
}

void TestVROMessage::payloadReads()
{
    CVROMessage message;
    // One payload serves all the reads, since they take an explicit offset and do not consume
    // anything: offsets 0 to 2 hold FE 32 02, and offsets 3 to 6 hold 1.5 as a float.
    message.setPayload(hex("FE32023FC00000"));
    quint8 u8 = 0;
    qint8 i8 = 0;
    quint16 u16 = 0;
    qint16 i16 = 0;
    float f = 0;
    QVERIFY(message.readUInt8(0, u8));
    QCOMPARE(u8, quint8(0xFE));
    QVERIFY(message.readInt8(0, i8));
    QCOMPARE(i8, qint8(-2));
    QVERIFY(message.readUInt16(0, u16));
    QCOMPARE(u16, quint16(0xFE32));
    QVERIFY(message.readInt16(0, i16));
    // FE 32 is 65074 unsigned, and 65074 - 65536 gives -462.
    QCOMPARE(i16, qint16(-462));
    QVERIFY(message.readFloat(3, f));
    QCOMPARE(f, 1.5f);
    // A float at offset 4 would need bytes 4 to 7, but the last one is at 6. The whole width must
    // fit, not just the first byte.
    QVERIFY(!message.readFloat(4, f));
    QVERIFY(message.readUInt8(6, u8));
    QVERIFY(!message.readUInt8(7, u8));
    // A negative offset is refused like one past the end, not counted from the back.
    QVERIFY(!message.readUInt8(-1, u8));
    QCOMPARE(message.payloadSize(), quint16(7));

    CVROMessage two;
    two.setPayload(hex("0102"));
    // Offset 1 is valid for one byte but leaves no second one for a 16-bit value.
    QVERIFY(!two.readUInt16(1, u16));
    QVERIFY(two.readUInt16(0, u16));
    QCOMPARE(u16, quint16(0x0102));
}

void TestVROMessage::failedReadLeavesValueUntouched()
{
    CVROMessage empty;
    // The starting values are deliberately not zero, so a read that cleared its output before
    // failing would be caught. Callers can thus preset a default and ignore the return value.
    quint8 u8 = 7;
    qint16 i16 = -7;
    float f = 2.5f;
    QString text = QStringLiteral("kept");
    QVERIFY(!empty.readUInt8(0, u8));
    QVERIFY(!empty.readInt16(0, i16));
    QVERIFY(!empty.readFloat(0, f));
    // Offset 1 is needed to make this fail: an offset equal to the payload size counts as success
    // with empty text, as the readString table shows.
    QVERIFY(!empty.readString(1, text));
    QCOMPARE(u8, quint8(7));
    QCOMPARE(i16, qint16(-7));
    QCOMPARE(f, 2.5f);
    QCOMPARE(text, QStringLiteral("kept"));
}

void TestVROMessage::readString_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    // The explicit size 12 covers the 11 characters and the zero; without it QByteArray would stop
    // before the zero and the row would test unterminated text.
    QTest::newRow("zero-terminated") << QByteArray("YQB_1.0 V01\0", 12) << 0 << true << QStringLiteral("YQB_1.0 V01");
    // A missing terminator is no error; the text then runs to the end of the payload.
    QTest::newRow("unterminated") << QByteArray("2.4.1") << 0 << true << QStringLiteral("2.4.1");
    // The offset may equal the size, here 2, and yields an empty string; 3 is the first offset
    // that fails.
    QTest::newRow("offset at size gives empty text") << hex("4142") << 2 << true << QString();
    QTest::newRow("offset beyond size fails") << hex("4142") << 3 << false << QString();
    QTest::newRow("stops at first zero") << QByteArray("ab\0cd", 5) << 0 << true << QStringLiteral("ab");
    // Bytes are decoded as UTF-8, so C3 A4 becomes the single character U+00E4.
    QTest::newRow("UTF-8") << QByteArray("\xC3\xA4") << 0 << true << QString(QChar(0xE4));
}

void TestVROMessage::readString()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, offset);
    CVROMessage message;
    message.setPayload(payload);
    QString text;
    QTEST(message.readString(offset, text), "ok");
    QTEST(text, "text");
}

void TestVROMessage::overlayText()
{
    const CVROMessage longText = createOverlayTextMessage(1, QString(25, QLatin1Char('x')));
    // The 25 characters are cut to 20 and put in upper case. With the leading 01 and the closing
    // zero the payload comes to 22 bytes.
    QCOMPARE(longText.payload(), QByteArray("\x01") + QByteArray(20, 'X') + QByteArray(1, '\0'));

    CVROMessage latin;
    latin.appendString(QString(QChar(0xE4)));
    // appendString writes U+00E4 as the single Latin-1 byte E4 and adds the zero. It keeps the
    // case, so the upper-casing of overlay text is done in the builder.
    QCOMPARE(latin.payload(), hex("E400"));
}

void TestVROMessage::clearKeepsPriority()
{
    CVROMessage message(40, 1);
    message.setPriority(3);
    message.appendUInt8(1);
    message.clear();
    QCOMPARE(message.id(), 0u);
    QCOMPARE(message.kind(), 0u);
    QVERIFY(message.payload().isEmpty());
    // clear() resets id, kind and payload but not the priority, so code that reuses a message must
    // set the priority again if it should change.
    QCOMPARE(message.priority(), 3);
}

QTEST_GUILESS_MAIN(TestVROMessage)
#include "tst_vromessage.moc"
