// The camera's replies as received bytes: status lines, properties, the alert value, the
// XML file list and thumbnails.
#include "families/rillcam/vexacommands.h"
#include "families/rillcam/vexareplies.h"
#include "testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace Ryn;
using namespace Ryn::Communication;
using Ryn::Multimedia::CRemoteFileInfo;

using Properties = QHash<int, QVariant>;
// Makes the hash usable as a test data column and readable again with QFETCH. The alias is needed
// because the comma in QHash<int, QVariant> would split the macro's argument in two.
Q_DECLARE_METATYPE(Properties)

namespace {

// Encodes a small picture in memory, so the thumbnail rows get genuine JPEG bytes without a file
// on disk.
QByteArray jpeg()
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The texts are joined as they are, without escaping. A caller that wants an ampersand in a name
// has to pass it as an XML entity, and a caller may pass a bad size or date on purpose.
QByteArray fileElement(const QByteArray &name, const QByteArray &format, const QByteArray &size,
                       const QByteArray &time)
{
    return "<file><name>" + name + "</name><format>" + format + "</format><size>" + size + "</size><attr>RW</attr><time>"
           + time + "</time></file>";
}

// The amount element stays 1 however many files are passed. Rows with two or three files still
// expect all of them, so the parser must not take this number as a limit.
QByteArray listDocument(const QByteArray &files)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DCIM>\n" + files + "<amount>1</amount>\n</DCIM>\n";
}

} // namespace

// Each test is a slot with a _data partner that fills its table, and Qt Test runs the slot once
// per row. The bodies go straight into readReply() or the parsing functions, so no camera or
// network is needed. The one test without a table, fileListTimeThatIsNoDate(), depends on the
// current time.
class TestVexaReplies : public QObject
{
    Q_OBJECT

private slots:
    void statusLines_data()
    {
        // A column's name and type must match the QFETCH in the test slot, otherwise the row fails
        // when it runs. Results travel as int, so the enum needs no meta type of its own.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        const int success = CAbstractVexaCommand::Success;
        const int login = CAbstractVexaCommand::LoginRequired;
        const int internal = CAbstractVexaCommand::InternalError;
        QTest::newRow("0 LF") << QByteArray("0\n") << success;
        QTest::newRow("0 CRLF") << QByteArray("0\r\n") << success;
        QTest::newRow("0 OK LF") << QByteArray("0\nOK\n") << success;
        QTest::newRow("0 OK CRLF") << QByteArray("0\r\nOK\r\n") << success;
        // A number counts as a status only once its line has ended with LF. Without it the reply
        // may have been cut, so "0", "0\r" and "712" are all internal errors.
        QTest::newRow("0 without line end") << QByteArray("0") << internal;
        QTest::newRow("0 CR only") << QByteArray("0\r") << internal;
        QTest::newRow("712 LF") << QByteArray("712\nLogin required\n") << login;
        QTest::newRow("712 CRLF") << QByteArray("712\r\nLogin required\r\n") << login;
        QTest::newRow("712 cut") << QByteArray("712") << internal;
        // The code is compared as a whole number: 71 in a complete line is not taken for the start
        // of 712.
        QTest::newRow("71 truncated") << QByteArray("71\n") << internal;
        QTest::newRow("-1") << QByteArray("-1\nInvalid value\n") << internal;
        QTest::newRow("unknown code 404") << QByteArray("404\n") << internal;
        QTest::newRow("not a number") << QByteArray("OK\n0\n") << internal;
        // The first line decides even when it is empty; the 0 in the second line is not searched
        // for.
        QTest::newRow("empty line first") << QByteArray("\n0\n") << internal;
        QTest::newRow("empty") << QByteArray() << internal;
        QTest::newRow("binary") << QByteArray("\xff\xd8\xff\n", 4) << internal;
        // Twenty digits do not fit into 64 bits. The failed conversion must end as an internal
        // error and not as the 0 that means success.
        QTest::newRow("overflow") << QByteArray("99999999999999999999\n") << internal;
    }

    void statusLines()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        // Splitting into lines and judging the status are two functions. They are checked here
        // directly, then through two commands, so a command that reads its status differently
        // shows up.
        QCOMPARE(int(vexaStatusResult(vexaReplyLines(body))), result);
        // Every command with a bare status reply reads it the same way.
        CSetCameraModeCommand set(1);
        set.readReply(body);
        QCOMPARE(int(set.result()), result);
        CLoginCommand login;
        login.readReply(body);
        QCOMPARE(int(login.result()), result);
    }

    void cameraInfo_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        QTest::addColumn<Properties>("properties");
        // Properties are keyed by number and some texts are turned into numbers:
        // Camera.Menu.UIMode=VIDEO is stored as 1 under key 33, while 29000 is stored as it is
        // under key 9.
        QTest::newRow("three values LF")
            << QByteArray("0\nOK\nCamera.Record.Total=0\nCamera.MBytes.Remaining=29000\nCamera.Menu.UIMode=VIDEO\n")
            << int(CAbstractVexaCommand::Success) << Properties{{8, 0}, {9, 29000}, {33, 1}};
        // The CR has to be removed along with the LF. Otherwise the value would be "3MP\r", which
        // does not equal the known text "3MP".
        QTest::newRow("three values CRLF")
            << QByteArray("0\r\nOK\r\nCamera.Menu.VideoRes=1080P30\r\nCamera.Menu.ImageRes=3MP\r\nCamera.Battery.Level=87\r\n")
            << int(CAbstractVexaCommand::Success) << Properties{{36, 3}, {19, 3}, {1, 87}};
        // A text the table does not know still gives an entry: 4K becomes 0 under key 36 and yes
        // becomes 1 under key 10. The properties also start right after the status here, so an OK
        // line is not required.
        QTest::newRow("unknown texts") << QByteArray("0\nCamera.Menu.VideoRes=4K\nCamera.Timestamp.Enable=yes\n")
                                       << int(CAbstractVexaCommand::Success) << Properties{{36, 0}, {10, 1}};
        // A line without an equals sign, with two of them, with an unknown name or with an empty
        // name is passed over, and reading goes on to the valid line at the end.
        QTest::newRow("skipped lines")
            << QByteArray("0\nOK\nCamera.Menu.UIMode\nCamera.Battery.Level=8=7\nUnknown.Name=3\nCamera.Menu.AWB=auto\n"
                          "=5\nCamera.Battery.Level=55\n")
            << int(CAbstractVexaCommand::Success) << Properties{{1, 55}};
        QTest::newRow("later line wins") << QByteArray("0\nCamera.Battery.Level=10\nCamera.Battery.Level=20\n")
                                         << int(CAbstractVexaCommand::Success) << Properties{{1, 20}};
        // Key 4 is not among the keys cameraInfo() asks for. The request does not filter the
        // reply: every known name in it is stored.
        QTest::newRow("not asked for, stored") << QByteArray("0\nCamera.Total.File.Number=12\n")
                                               << int(CAbstractVexaCommand::Success) << Properties{{4, 12}};
        // The length 28 is given because the constructor would otherwise stop at the NUL. The name
        // ends at the NUL, so the x after it is dropped and 33 lands under key 1.
        QTest::newRow("name up to NUL") << QByteArray("0\nCamera.Battery.Level\0x=33\n", 28)
                                        << int(CAbstractVexaCommand::Success) << Properties{{1, 33}};
        // The file name is stored in upper case, whatever case the camera sends.
        QTest::newRow("last file name") << QByteArray("0\nOK\nCamera.Record.TheLastFileName=100media/img_0004.jpg\n")
                                        << int(CAbstractVexaCommand::Success)
                                        << Properties{{7, QStringLiteral("100MEDIA/IMG_0004.JPG")}};
        // The status is judged before the properties. With any result but success the lines below
        // it are not stored, even if they are well formed.
        QTest::newRow("712 leaves nothing") << QByteArray("712\nCamera.Battery.Level=87\n")
                                            << int(CAbstractVexaCommand::LoginRequired) << Properties{};
        QTest::newRow("error code leaves nothing") << QByteArray("-1\nCamera.Battery.Level=87\n")
                                                   << int(CAbstractVexaCommand::InternalError) << Properties{};
        QTest::newRow("no line end") << QByteArray("0") << int(CAbstractVexaCommand::InternalError) << Properties{};
        // Unlike the status line, a last property line without LF is accepted. If the camera meant
        // 87 and the reply broke off after the 8, the stored value is 8.
        QTest::newRow("cut in a line") << QByteArray("0\nOK\nCamera.Battery.Level=8")
                                       << int(CAbstractVexaCommand::Success) << Properties{{1, 8}};
    }

    void cameraInfo()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        QFETCH(Properties, properties);
        CGetCameraInfoCommand command({1, 8, 9, 33});
        command.readReply(body);
        QCOMPARE(int(command.result()), result);
        // The whole hash is compared, so an entry too many fails the row just as a missing one
        // does.
        QCOMPARE(command.properties(), properties);
    }

    void alert_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("alert");
        // The alert is taken by position, from the third line, after the status and the OK line.
        QTest::newRow("third line") << QByteArray("0\nOK\nCamera.Menu.Alert=17\n") << int(CAbstractVexaCommand::Success)
                                    << 17;
        QTest::newRow("third line CRLF") << QByteArray("0\r\nOK\r\nCamera.Menu.Alert=33\r\n")
                                         << int(CAbstractVexaCommand::Success) << 33;
        QTest::newRow("third line without LF") << QByteArray("0\nOK\nCamera.Menu.Alert=2")
                                               << int(CAbstractVexaCommand::Success) << 2;
        // The expected -1 is the value alert() puts in beforehand, so it means that this reply did
        // not touch the alert.
        QTest::newRow("two lines keep the value") << QByteArray("0\nOK\n") << int(CAbstractVexaCommand::Success) << -1;
        // A correct alert line in the wrong place is not used: the reply succeeds, yet the 9 is
        // ignored.
        QTest::newRow("value on the second line") << QByteArray("0\nCamera.Menu.Alert=9\n")
                                                  << int(CAbstractVexaCommand::Success) << -1;
        // A value that is no number replaces the old one with 0, whereas a line with two equals
        // signs, two rows below, leaves the old value standing.
        QTest::newRow("not a number") << QByteArray("0\nOK\nCamera.Menu.Alert=high\n")
                                      << int(CAbstractVexaCommand::Success) << 0;
        QTest::newRow("two signs keep the value") << QByteArray("0\nOK\nCamera.Menu.Alert=1=2\n")
                                                  << int(CAbstractVexaCommand::Success) << -1;
        QTest::newRow("712") << QByteArray("712\nOK\nCamera.Menu.Alert=17\n") << int(CAbstractVexaCommand::LoginRequired)
                             << -1;
        QTest::newRow("truncated") << QByteArray("0") << int(CAbstractVexaCommand::InternalError) << -1;
    }

    void alert()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        QFETCH(int, alert);
        CGetCameraAlertCommand command;
        // A value from an earlier reply, which a reply without a value leaves alone.
        command.readReply("0\nOK\nCamera.Menu.Alert=-1\n");
        // The same command object reads a second reply, so the row shows what is overwritten and
        // what survives.
        command.readReply(body);
        QCOMPARE(int(command.result()), result);
        QCOMPARE(command.alert(), alert);
    }

    void fileList_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("names");
        // The exact number of log lines belongs to the expectation. It tells entries dropped
        // silently from those dropped with a message.
        QTest::addColumn<int>("logLines");
        const QByteArray time = "2021-03-02 14:05:09";
        QTest::newRow("photo and video")
            << listDocument(fileElement("/SD/DCIM/100MEDIA/IMG_0001.JPG", "jpeg", "5896", time)
                        + fileElement("/SD/DCIM/100MEDIA/VID_0002.MP4", "MP4", "120000", time))
            << true << QStringList{QStringLiteral("IMG_0001.JPG"), QStringLiteral("VID_0002.MP4")} << 0;
        QByteArray crlf = listDocument(fileElement("/SD/DCIM/100MEDIA/IMG_0001.JPG", "JPEG", "5", time));
        crlf.replace("\n", "\r\n");
        QTest::newRow("CRLF") << crlf << true << QStringList{QStringLiteral("IMG_0001.JPG")} << 0;
        // An unreadable size does not cost the file its place in the list. It is logged once, and
        // fileList() requires the listed size to be zero or more; the same holds for -5 in the
        // next row.
        QTest::newRow("Mp4 with size abc")
            << listDocument(fileElement("/SD/V.MP4", "Mp4", "abc", time)) << true << QStringList{QStringLiteral("V.MP4")} << 1;
        QTest::newRow("negative size") << listDocument(fileElement("/SD/V.MP4", "MP4", "-5", time)) << true
                                       << QStringList{QStringLiteral("V.MP4")} << 1;
        QTest::newRow("avi not listed") << listDocument(fileElement("/SD/V.AVI", "avi", "5", time)) << true << QStringList{}
                                        << 1;
        QTest::newRow("name without slash") << listDocument(fileElement("IMG_0001.JPG", "jpeg", "5", time)) << true
                                            << QStringList{} << 1;
        QTest::newRow("path off the card root")
            << listDocument(fileElement("@127.0.0.2/SD/DCIM/100MEDIA/GV_HOST.JPG", "jpeg", "5", time)) << true
            << QStringList{} << 1;
        // The file name is the part after the last slash. Here that part is empty, and the entry
        // is dropped without a log line.
        QTest::newRow("name ends in slash") << listDocument(fileElement("/SD/DCIM/", "jpeg", "5", time)) << true
                                            << QStringList{} << 0;
        QTest::newRow("bad date listed now") << listDocument(fileElement("/SD/A.JPG", "jpeg", "5", "02.03.2021")) << true
                                             << QStringList{QStringLiteral("A.JPG")} << 1;
        // Names come through as received, with only the XML entity decoded, and a backslash does
        // not count as a separator. Code that builds a local path from such a name must expect
        // values like ".." and "C:\GV\ABSOLUTE.JPG".
        QTest::newRow("hostile names kept")
            << listDocument(fileElement("/SD/DCIM/100MEDIA/..", "jpeg", "5", time)
                        + fileElement("/SD/DCIM/100MEDIA/C:\\GV\\ABSOLUTE.JPG", "jpeg", "5", time)
                        + fileElement("/SD/DCIM/100MEDIA/GV #1&amp;x=2?.JPG", "jpeg", "5", time))
            << true
            << QStringList{QStringLiteral(".."), QStringLiteral("C:\\GV\\ABSOLUTE.JPG"), QStringLiteral("GV #1&x=2?.JPG")}
            << 0;
        // Only file elements directly below the root are listed; the one inside folder is skipped
        // along with its parent, without a message.
        QTest::newRow("other children skipped")
            << listDocument("<folder><file><name>/SD/IN_FOLDER.JPG</name></file></folder>"
                        + fileElement("/SD/A.JPG", "jpeg", "5", time))
            << true << QStringList{QStringLiteral("A.JPG")} << 0;
        // Well-formed XML with another root counts as read, with an empty list. Only broken XML
        // makes the parser return false.
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><LIST><file/></LIST>") << true << QStringList{}
                                    << 0;
        QTest::newRow("empty DCIM") << QByteArray("<DCIM/>") << true << QStringList{} << 0;
        QTest::newRow("mismatched end tag")
            << QByteArray("<DCIM><file>\n<name>/SD/DCIM/100MEDIA/BROKEN.JPG</nmae>\n") << false << QStringList{} << 1;
        // The cut at 120 bytes falls inside the closing attr tag, after name, format and size are
        // complete. Even so, the file must not be listed.
        QTest::newRow("never closed") << listDocument(fileElement("/SD/A.JPG", "jpeg", "5", time)).left(120) << false
                                      << QStringList{} << 1;
        // The error comes after a complete and valid list. The result can therefore be handed over
        // only once the document has been read to its very end.
        QTest::newRow("garbage after the list") << listDocument(fileElement("/SD/A.JPG", "jpeg", "5", time)) + "<x>"
                                                << false << QStringList{} << 1;
        QTest::newRow("empty") << QByteArray() << false << QStringList{} << 1;
        QTest::newRow("status line") << QByteArray("712\nLogin required\n") << false << QStringList{} << 1;
    }

    void fileList()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, ok);
        QFETCH(QStringList, names);
        QFETCH(int, logLines);
        GvTest::LogCapture log;
        const CRemoteFileInfo before(QStringLiteral("OLD.JPG"), QStringLiteral("http://192.72.1.1/OLD.JPG"),
                                     QDateTime::currentDateTime(), 1, RemoteMediaTypes::FileTypePhoto);
        // The old entry serves both outcomes. After a failure it must still be there alone, and
        // after a success it must be gone, because the new list replaces the old one instead of
        // being appended.
        QVector<CRemoteFileInfo> files{before};
        QCOMPARE(readVexaFileList(xml, &files), ok);
        if (!ok) {
            QCOMPARE(files, QVector<CRemoteFileInfo>{before});
            QVERIFY(log.contains(QStringLiteral("File list parser - invalid XML detected.")));
        } else {
            QStringList listed;
            for (const CRemoteFileInfo &file : files) {
                listed << file.fileName();
                QVERIFY(file.creationTime().isValid());
                QVERIFY(file.fileType() != RemoteMediaTypes::FileTypeUnknown);
                // Checked for each listed file, since characters in a name such as # or ? must not
                // change which host the download goes to.
                QCOMPARE(QUrl(file.fileUrl()).host(), QStringLiteral("192.72.1.1"));
                QVERIFY(file.fileSize() >= 0);
            }
            QCOMPARE(listed, names);
        }
        QCOMPARE(log.count(), logLines);
    }

    // The camera's clock has no zone: its time is kept as it gives it, also on a tablet whose zone
    // skips or repeats that hour. A copy carries the moment the tablet's clock showed that time.
    void fileListValues_data()
    {
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QDateTime>("copyTime"); // in UTC
        QTest::newRow("a winter afternoon") << QByteArray("2021-03-02 14:05:09")
                                            << QDateTime(QDate(2021, 3, 2), QTime(13, 5, 9), Qt::UTC);
        // On this night Berlin goes from 02:00 to 03:00, so 02:30 never appears on the clock. The
        // winter offset of one hour is applied, which gives 01:30 UTC.
        QTest::newRow("the hour the clocks skip") << QByteArray("2026-03-29 02:30:00")
                                                  << QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC);
        // Here 02:30 happens twice, at 00:30 UTC in summer time and at 01:30 UTC in winter time.
        // The first one is expected.
        QTest::newRow("the hour the clocks repeat") << QByteArray("2026-10-25 02:30:00")
                                                    << QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC);
        // One second before midnight, a shift by even the smallest zone offset forward would
        // change the date that fileListValues() compares.
        QTest::newRow("just before midnight") << QByteArray("2026-03-28 23:59:59")
                                              << QDateTime(QDate(2026, 3, 28), QTime(22, 59, 59), Qt::UTC);
    }

    void fileListValues()
    {
        QFETCH(QByteArray, time);
        QFETCH(QDateTime, copyTime);
        // The UTC values in the table hold only for this zone, so it has to be set before the list
        // is parsed.
        const GvTest::TimeZone zone("Europe/Berlin");
        GvTest::LogCapture log;
        QVector<CRemoteFileInfo> files;
        QVERIFY(readVexaFileList(listDocument(fileElement("/SD/DCIM/100MEDIA/VID_0002.MP4", "mp4", "10000000", time)),
                                 &files));
        QCOMPARE(files.size(), 1);
        const CRemoteFileInfo &file = files.first();
        QCOMPARE(file.fileName(), QStringLiteral("VID_0002.MP4"));
        QCOMPARE(file.fileUrl(), QStringLiteral("http://192.72.1.1/SD/DCIM/100MEDIA/VID_0002.MP4"));
        QVERIFY(file.creationTime().isValid());
        // creationTime() must show the camera's digits unchanged, even 02:30 in the skipped hour.
        // localCreationTime(), checked below, is the one that goes through the tablet's zone.
        QCOMPARE(file.creationTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QString::fromLatin1(time));
        QCOMPARE(file.creationTime().date(), QDate::fromString(QString::fromLatin1(time).left(10), Qt::ISODate));
        QCOMPARE(file.localCreationTime().toUTC(), copyTime);
        // QCOMPARE needs the same type on both sides, hence the 64-bit literal.
        QCOMPARE(file.fileSize(), Q_INT64_C(10000000));
        QCOMPARE(file.fileType(), RemoteMediaTypes::FileTypeVideo);
        QCOMPARE(log.count(), 0);
    }

    // Only a text that is no date falls back to the tablet's clock.
    void fileListTimeThatIsNoDate()
    {
        const GvTest::TimeZone zone("Europe/Berlin");
        GvTest::LogCapture log;
        QVector<CRemoteFileInfo> files;
        // Taken before parsing, as the reference for the fallback time.
        const QDateTime before = QDateTime::currentDateTime();
        // The T between date and time is valid ISO 8601, but the parser accepts only the camera's
        // form with a space, so this text counts as no date.
        QVERIFY(readVexaFileList(listDocument(fileElement("/SD/A.JPG", "jpeg", "5", "2021-03-02T14:05:09")), &files));
        QCOMPARE(files.size(), 1);
        const QDateTime listed = files.first().creationTime();
        QVERIFY(listed.isValid());
        // The five seconds leave room for a slow run. The fixed date in the XML lies far outside
        // them, so the check shows that the clock was used.
        QVERIFY2(qAbs(before.secsTo(files.first().localCreationTime())) <= 5, qPrintable(listed.toString()));
        QVERIFY(log.contains(QStringLiteral("File list parser - invalid date detected - A.JPG 2021-03-02T14:05:09.")));
    }

    void fileListCommand_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("files");
        QTest::newRow("list") << listDocument(fileElement("/SD/A.JPG", "jpeg", "5", "2021-03-02 14:05:09"))
                              << int(CAbstractVexaCommand::Success) << 1;
        // The command turns a parser failure into a result: broken XML that is no login refusal
        // either ends as an internal error with no files.
        QTest::newRow("invalid XML") << QByteArray("<DCIM><file>") << int(CAbstractVexaCommand::InternalError) << 0;
        // Without a session the camera answers its status line instead of the list.
        QTest::newRow("login refusal") << QByteArray("712\nLogin required\n") << int(CAbstractVexaCommand::LoginRequired)
                                       << 0;
        QTest::newRow("login refusal CRLF") << QByteArray("712\r\nLogin required\r\n")
                                            << int(CAbstractVexaCommand::LoginRequired) << 0;
        QTest::newRow("other status") << QByteArray("-1\nbad\n") << int(CAbstractVexaCommand::InternalError) << 0;
    }

    void fileListCommand()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        QFETCH(int, files);
        CGetFileInfoCommand command(0, 5);
        command.readReply(body);
        QCOMPARE(int(command.result()), result);
        // Refused and broken replies must leave the list empty, so a caller finds no entries
        // beside an error result.
        QCOMPARE(command.fileInfos().size(), files);
    }

    void thumbnail_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("result");
        QTest::newRow("JPEG") << jpeg() << int(CAbstractVexaCommand::Success);
        // Forty bytes end within the JPEG's header, before any picture data, so decoding has to
        // fail.
        QTest::newRow("cut JPEG") << jpeg().left(40) << int(CAbstractVexaCommand::InternalError);
        QTest::newRow("text") << QByteArray("Not Found\n") << int(CAbstractVexaCommand::InternalError);
        // A body that is no picture is still examined for a status line. Without that, a lost
        // session would look like a damaged image.
        QTest::newRow("login refusal") << QByteArray("712\nLogin required\n") << int(CAbstractVexaCommand::LoginRequired);
        QTest::newRow("empty") << QByteArray() << int(CAbstractVexaCommand::InternalError);
    }

    void thumbnail()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        CGetThumbnailCommand command(QStringLiteral("http://192.72.1.1/SD/A.JPG"));
        command.readReply(body);
        QCOMPARE(int(command.result()), result);
        // The image is null exactly when the result is not success, so either one tells a caller
        // whether there is a thumbnail.
        QCOMPARE(command.thumbnail().isNull(), result != CAbstractVexaCommand::Success);
        // The path given to the constructor stays readable after a failure too, so a caller can
        // still tell which file the reply belongs to.
        QCOMPARE(command.filePath(), QStringLiteral("http://192.72.1.1/SD/A.JPG"));
    }
};

// QImage works without a window system, so a plain core application is enough and the test can run
// without a display.
QTEST_GUILESS_MAIN(TestVexaReplies)
#include "tst_vexareplies.moc"
