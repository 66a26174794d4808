// The reply parsers of both hosts, with tables of good and malformed replies, and what the login
// parser lets into the log.
#include "storageresponses.h"
#include "testsupport.h"
#include "webresponses.h"

#include <QTest>

using namespace Quelto::Web;
using LoginResult = QueltoWebApi::LoginResult;

// QTest::addColumn and QFETCH carry values through Qt's meta-type system, so the enum is declared
// here, ahead of login_data(), which uses it as a column type.
Q_DECLARE_METATYPE(QueltoWebApi::LoginResult)

class TstWebResponses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each private slot as a test, except that a slot ending in _data only fills the
    // table for the slot of the same name. That test then runs once per row, so the two names have
    // to stay in step.
    void login_data();
    void login();
    void loginFields();
    void loginCancelledIsNotParsed();
    void unreadableLoginIsLoggedBoundedAndMasked_data();
    void unreadableLoginIsLoggedBoundedAndMasked();
    void twoStep_data();
    void twoStep();
    void clientCredentials_data();
    void clientCredentials();
    void userProjects();
    void userProjectsMalformed_data();
    void userProjectsMalformed();
    void uploadStatus_data();
    void uploadStatus();
    void mediaLinks();
    void beginUpload_data();
    void beginUpload();

    void status_data();
    void status();
    void bucketGet_data();
    void bucketGet();
    void listing();
    void listingMalformed_data();
    void listingMalformed();
    void multipartInit_data();
    void multipartInit();
};

// Each row pairs a reply body with a network error, because the outcome depends on both. The two
// error columns are plain int, so those enums need no meta-type declaration; login() casts them
// back.
void TstWebResponses::login_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("networkError");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("error");
    QTest::addColumn<LoginResult>("result");
    // Shared by the "valid" row and the "token after HTTP 500" row, so that only the network error
    // differs between the two.
    const QString good = QStringLiteral("{\"access_token\":\"t0k\",\"userName\":\"anna\"}");
    QTest::newRow("valid") << good << int(QNetworkReply::NoError) << true << true << int(ErrorNone)
                           << LoginResult::LoginResultSuccess;
    // A refusal with invalid_grant is a usable answer: success is true although valid is false.
    // The network error that comes with HTTP 400 does not turn it into a time-out, unlike the
    // server_error row below.
    QTest::newRow("invalid_grant after HTTP 400")
        << "{\"error\":\"invalid_grant\",\"error_description\":\"x\"}" << int(QNetworkReply::ProtocolInvalidOperationError)
        << false << true << int(ErrorAuthentication) << LoginResult::LoginResultFalseCredentials;
    // Without a network error any other error text also ends as false credentials, but error()
    // stays at ErrorNone. Code that looks at error() alone would not notice this refusal.
    QTest::newRow("other error, no network error")
        << "{\"error\":\"unsupported_grant_type\"}" << int(QNetworkReply::NoError) << false << true << int(ErrorNone)
        << LoginResult::LoginResultFalseCredentials;
    // The same kind of body after a failed request is judged by the request: ErrorServer and a
    // time-out result, with success false.
    QTest::newRow("other error after network error")
        << "{\"error\":\"server_error\"}" << int(QNetworkReply::InternalServerError) << false << false << int(ErrorServer)
        << LoginResult::LoginResultTimeOut;
    QTest::newRow("empty") << "" << int(QNetworkReply::NoError) << false << false << int(ErrorLoginResponse)
                           << LoginResult::LoginResultTimeOut;
    QTest::newRow("not JSON") << "<html>busy</html>" << int(QNetworkReply::NoError) << false << false
                              << int(ErrorLoginResponse) << LoginResult::LoginResultTimeOut;
    // An empty body decides the error code here too: the result is ErrorLoginResponse, the same as
    // in the "empty" row without a network error.
    QTest::newRow("timed out") << "" << int(QNetworkReply::TimeoutError) << false << false << int(ErrorLoginResponse)
                               << LoginResult::LoginResultTimeOut;
    // A token-looking reply is no login when the request failed or no token came.
    QTest::newRow("token after HTTP 500") << good << int(QNetworkReply::InternalServerError) << false << false
                                          << int(ErrorServer) << LoginResult::LoginResultTimeOut;
    QTest::newRow("no token") << "{\"userName\":\"anna\"}" << int(QNetworkReply::NoError) << false << false
                              << int(ErrorLoginResponse) << LoginResult::LoginResultTimeOut;
    // The number 17 is not converted to text. A token of the wrong JSON type counts the same as a
    // missing one.
    QTest::newRow("token not a string") << "{\"access_token\":17}" << int(QNetworkReply::NoError) << false << false
                                        << int(ErrorLoginResponse) << LoginResult::LoginResultTimeOut;
    // This is well-formed JSON, but its top level is not an object, so it ends like text that is
    // not JSON at all.
    QTest::newRow("array") << "[1,2]" << int(QNetworkReply::NoError) << false << false << int(ErrorLoginResponse)
                           << LoginResult::LoginResultTimeOut;
}

void TstWebResponses::login()
{
    QFETCH(QString, reply);
    QFETCH(int, networkError);
    QFETCH(bool, valid);
    QFETCH(bool, success);
    QFETCH(int, error);
    QFETCH(LoginResult, result);
    LoginResponse response;
    // Set before parse(), the order used throughout this file, since the same body can be a login
    // or a failure depending on this value.
    response.setNetworkError(static_cast<QNetworkReply::NetworkError>(networkError));
    response.parse(reply);
    QCOMPARE(response.isValid(), valid);
    QCOMPARE(response.isSuccess(), success);
    QCOMPARE(int(response.error()), error);
    QCOMPARE(response.loginResult(), result);
}

// Reads one full reply field by field, then shows that a bad optional field leaves the login
// valid.
void TstWebResponses::loginFields()
{
    LoginResponse response;
    response.setNetworkError(QNetworkReply::NoError);
    response.parse(QStringLiteral("{\"access_token\":\"abc\",\"userName\":\"anna@example.org\",\"userFirstName\":\"Anna\","
                                  "\"userLastName\":7,\"userCompanyId\":\"c-1\",\"userRoles\":\"END_USER\","
                                  "\".expires\":\"Tue, 05 Mar 2024 15:03:09 +0000\"}"));
    QVERIFY(response.isValid());
    QCOMPARE(response.accessToken(), QStringLiteral("abc"));
    QCOMPARE(response.userName(), QStringLiteral("anna@example.org"));
    QCOMPARE(response.userFirstName(), QStringLiteral("Anna"));
    // The reply holds the number 7 here. A field that is not a string reads as an empty string and
    // does not spoil the rest of the reply.
    QCOMPARE(response.userLastName(), QString());
    QCOMPARE(response.userCompanyId(), QStringLiteral("c-1"));
    QCOMPARE(response.userRoles(), QStringLiteral("END_USER"));
    // The reply gives the expiry in the mail date form with a +0000 offset, so the expected value
    // is 15:03:09 in UTC.
    QCOMPARE(response.expires().toUTC(), QDateTime(QDate(2024, 3, 5), QTime(15, 3, 9), Qt::UTC));

    // No network error is set on this object, and the login still comes out valid, so a fresh
    // response counts as a request that did not fail. The ISO date is not understood in this
    // field: expires() is invalid while isValid() stays true.
    LoginResponse isoDate;
    isoDate.parse(QStringLiteral("{\"access_token\":\"abc\",\".expires\":\"2024-03-05T15:03:09Z\"}"));
    QVERIFY(isoDate.isValid());
    QVERIFY(!isoDate.expires().isValid());
}

// A cancelled request has no body to read. It must give its own result instead of the time-out
// result of an empty reply, and must leave nothing in the log, where an unreadable reply would
// leave a line.
void TstWebResponses::loginCancelledIsNotParsed()
{
    // Created before parse() runs, so that the count at the end covers whatever the parser logs.
    GvTest::LogCapture log;
    LoginResponse response;
    response.setNetworkError(QNetworkReply::OperationCanceledError);
    response.parse(QString());
    QVERIFY(!response.isValid());
    QCOMPARE(response.loginResult(), LoginResult::LoginResultCancelled);
    QCOMPARE(log.count(), 0);
}

// Every reply here fails to parse as JSON. The hidden column lists text that must not reach the
// log, and the shown column lists text that must survive, so masking the whole reply would fail as
// well.
void TstWebResponses::unreadableLoginIsLoggedBoundedAndMasked_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("shown");
    // Only the closing brace is missing, so the token is complete in the text although no JSON
    // parser can point to it. Both leading parts of the dotted token are checked, so cutting it at
    // the first dot is not enough.
    QTest::newRow("truncated token reply")
        << QStringLiteral("{\"access_token\":\"eyWuuKaoJkTMEjF1JxO8.c2VjcmV0.sig\",\"userName\":\"anna\"")
        << QStringList{QStringLiteral("eyWuuKaoJkTMEjF1JxO8"), QStringLiteral("c2VjcmV0")}
        << QStringList{QStringLiteral("userName"), QStringLiteral("anna")};
    // The second key has capitals and a blank before its colon, so masking cannot rely on one
    // exact spelling of a key and its value.
    QTest::newRow("password echoed")
        << QStringLiteral("{'bad': \"password\": \"hunter2\", \"Refresh_Token\" : \"zz9\" ")
        << QStringList{QStringLiteral("hunter2"), QStringLiteral("zz9")} << QStringList{QStringLiteral("bad")};
    // There are no quotes or JSON keys around this value, a run of 36 letters and digits. The word
    // after it has to remain readable.
    QTest::newRow("bare token") << QStringLiteral("token=abcdefghijklmnopqrstuvwxyz0123456789 broken")
                                << QStringList{QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789")}
                                << QStringList{QStringLiteral("broken")};
    // The reply has 3 + 5000 + 4 = 5007 characters. The log must state that full length while the
    // end of the text is cut off. The outer QString() makes the joined text match the column type
    // exactly.
    QTest::newRow("long page") << QString(QStringLiteral("<p>") + QString(5000, QLatin1Char('x')) + QStringLiteral("TAIL"))
                               << QStringList{QStringLiteral("TAIL")} << QStringList{QStringLiteral("5007 characters")};
}

// Checks the one log line in full: its category, level, fixed opening and length, and then what it
// hides and shows.
void TstWebResponses::unreadableLoginIsLoggedBoundedAndMasked()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, shown);
    GvTest::LogCapture log;
    LoginResponse response;
    response.setNetworkError(QNetworkReply::NoError);
    response.parse(reply);
    QCOMPARE(response.error(), ErrorLoginResponse);
    QCOMPARE(log.count(), 1);
    const GvTest::LogCapture::Line line = log.lines().first();
    QCOMPARE(line.category, QStringLiteral("Quelto::Web::CLoginResponse"));
    QCOMPARE(int(line.level), 1);
    QVERIFY(line.message.startsWith(QStringLiteral("Error during parsing Login response. \nOffset to error location in data: ")));
    QVERIFY(line.message.contains(QStringLiteral("\nJson data: \n")));
    // The limit covers the whole message, fixed text included, so the 5007-character reply can
    // appear only in part. The message is printed on failure, as the row name alone would not show
    // what leaked or went missing.
    QVERIFY2(line.message.size() < 600, qPrintable(line.message));
    for (const QString &text : hidden)
        QVERIFY2(!line.message.contains(text), qPrintable(line.message));
    for (const QString &text : shown)
        QVERIFY2(line.message.contains(text), qPrintable(line.message));
}

// The whole reply is compared with the word true, ignoring case but not trimming anything. A
// trailing blank, a line break or JSON quotes therefore mean "not enabled", as does an empty
// reply.
void TstWebResponses::twoStep_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("mixed") << "tRuE" << true;
    QTest::newRow("trailing blank") << "true " << false;
    QTest::newRow("line break") << "true\n" << false;
    QTest::newRow("quoted") << "\"true\"" << false;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("empty") << "" << false;
}

void TstWebResponses::twoStep()
{
    QFETCH(QString, reply);
    QFETCH(bool, enabled);
    Check2StepAuthenticationResponse response;
    response.parse(reply);
    QCOMPARE(response.isTwoStepEnabled(), enabled);
}

void TstWebResponses::clientCredentials_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("secretKey");
    // Elements are found by their local name, whatever their prefix or depth: a:Url sits one level
    // deeper than ClientId and both are read. The entity in the secret is decoded, so k&amp;1
    // becomes k&1.
    QTest::newRow("prefixed, nested")
        << "<a:Wrap xmlns:a=\"urn:x\"><a:Inner><a:Url>https://s/queltoservice/</a:Url></a:Inner>"
           "<ClientId>c1</ClientId><SecretKey>k&amp;1</SecretKey></a:Wrap>"
        << "https://s/queltoservice/" << "c1" << "k&1";
    // A missing element leaves its field empty and does not discard the others.
    QTest::newRow("no secret") << "<r><Url>u</Url><ClientId>c</ClientId></r>" << "u" << "c" << "";
    QTest::newRow("later overwrites") << "<r><ClientId>a</ClientId><ClientId>b</ClientId></r>" << "" << "b" << "";
    // The text read up to the child element is kept; reading stops there.
    QTest::newRow("child element stops") << "<r><ClientId>a<b/></ClientId><SecretKey>k</SecretKey></r>" << "" << "a" << "";
    // XML names are case-sensitive, so clientid is not taken for ClientId.
    QTest::newRow("case matters") << "<r><clientid>a</clientid></r>" << "" << "" << "";
    QTest::newRow("not XML") << "{\"Url\":1}" << "" << "" << "";
}

void TstWebResponses::clientCredentials()
{
    QFETCH(QString, reply);
    QFETCH(QString, url);
    QFETCH(QString, clientId);
    QFETCH(QString, secretKey);
    ClientCredentialsResponse response;
    response.parse(reply);
    QCOMPARE(response.url(), url);
    QCOMPARE(response.clientId(), clientId);
    QCOMPARE(response.secretKey(), secretKey);
}

// The second record leaves out most elements, to show that each project starts from defaults and
// takes nothing over from the one before it.
void TstWebResponses::userProjects()
{
    UserProjectsResponse response;
    // The disk usage is 2^64 - 1, the largest unsigned 64-bit value. Reading it through a signed
    // 64-bit type would lose it.
    response.parse(QStringLiteral(
        "<ArrayOfProjectInfo xmlns=\"urn:x\">"
        "<ProjectInfo><ProjectName>North &amp; South</ProjectName><ProjectDate>2024-03-05T14:03:09</ProjectDate>"
        "<ProjectId>id-1</ProjectId><ProjectFolderName>bucket-1</ProjectFolderName><DiskUsage>18446744073709551615</DiskUsage>"
        "</ProjectInfo>"
        "<ProjectInfo><ProjectName>Second</ProjectName><ProjectId>id-2</ProjectId></ProjectInfo>"
        "</ArrayOfProjectInfo>"));
    const QList<UserProjectData> projects = response.projects();
    QCOMPARE(projects.size(), 2);
    QCOMPARE(projects[0].projectName, QStringLiteral("North & South"));
    // The date in the reply names no zone and is taken as local time, not UTC.
    QCOMPARE(projects[0].projectDate, QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9), Qt::LocalTime));
    QCOMPARE(projects[0].projectId, QStringLiteral("id-1"));
    QCOMPARE(projects[0].projectFolderName, QStringLiteral("bucket-1"));
    QCOMPARE(projects[0].diskUsage, quint64(18446744073709551615ULL));
    QCOMPARE(projects[1].projectName, QStringLiteral("Second"));
    QVERIFY(projects[1].projectDate.isNull());
    QVERIFY(projects[1].projectFolderName.isEmpty());
    QCOMPARE(projects[1].diskUsage, quint64(0));
}

// A bad field costs only that field, while broken XML costs the record it falls in. The dateValid
// and diskUsage columns describe the first record.
void TstWebResponses::userProjectsMalformed_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("dateValid");
    QTest::addColumn<quint64>("diskUsage");
    // Only whole seconds without a zone are accepted. Here and in the next row the date becomes
    // invalid, but the record is still counted.
    QTest::newRow("fractional seconds")
        << "<r><ProjectInfo><ProjectDate>2024-03-05T14:03:09.5</ProjectDate></ProjectInfo></r>" << 1 << false << quint64(0);
    QTest::newRow("zone") << "<r><ProjectInfo><ProjectDate>2024-03-05T14:03:09Z</ProjectDate></ProjectInfo></r>" << 1
                          << false << quint64(0);
    QTest::newRow("disk usage not a number")
        << "<r><ProjectInfo><DiskUsage>12 MB</DiskUsage></ProjectInfo></r>" << 1 << false << quint64(0);
    // The text ends inside a closing tag of the second record. That record is dropped although its
    // 6 was already there, and the finished first one is kept with its 5.
    QTest::newRow("broken after first")
        << "<r><ProjectInfo><DiskUsage>5</DiskUsage></ProjectInfo><ProjectInfo><DiskUsage>6</Disk" << 1 << false << quint64(5);
    QTest::newRow("empty") << "" << 0 << false << quint64(0);
    QTest::newRow("HTML error page") << "<html><body>Server Error</body></html>" << 0 << false << quint64(0);
}

void TstWebResponses::userProjectsMalformed()
{
    QFETCH(QString, reply);
    QFETCH(int, records);
    QFETCH(bool, dateValid);
    QFETCH(quint64, diskUsage);
    UserProjectsResponse response;
    response.parse(reply);
    QCOMPARE(response.projects().size(), records);
    // Calling first() on an empty list is not allowed, so for the rows with no records the last
    // two columns go unchecked.
    if (records > 0) {
        QCOMPARE(response.projects().first().projectDate.isValid(), dateValid);
        QCOMPARE(response.projects().first().diskUsage, diskUsage);
    }
}

void TstWebResponses::uploadStatus_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QList<UploadStatusInfo>>("infos");
    QTest::newRow("two, second without status")
        << "[{\"projectId\":\"a\",\"status\":2},{\"projectId\":\"b\"}]"
        << QList<UploadStatusInfo>{{QStringLiteral("a"), 2}, {QStringLiteral("b"), 0}};
    // Each array element yields one entry, whatever it holds, so entries keep their array
    // positions. The number 5 is no string and gives an empty id, 2.5 is no whole number and gives
    // 0, the bare 7 gives an empty entry, and the text "3" is not converted.
    QTest::newRow("odd elements")
        << "[{\"projectId\":5,\"status\":2.5},7,{\"status\":\"3\"}]"
        << QList<UploadStatusInfo>{{QString(), 0}, {QString(), 0}, {QString(), 0}};
    // A single object is not taken as a list of one; the result is empty, as for text that is not
    // JSON.
    QTest::newRow("object") << "{\"projectId\":\"a\",\"status\":2}" << QList<UploadStatusInfo>();
    QTest::newRow("not JSON") << "<Statuses/>" << QList<UploadStatusInfo>();
    QTest::newRow("empty array") << "[]" << QList<UploadStatusInfo>();
}

void TstWebResponses::uploadStatus()
{
    QFETCH(QString, reply);
    QFETCH(QList<UploadStatusInfo>, infos);
    UploadProjectsStatusResponse response;
    response.parse(reply);
    QCOMPARE(response.uploadStatusInfos(), infos);
}

void TstWebResponses::mediaLinks()
{
    SingleProjectFileDownloadResponse response;
    response.parse(QStringLiteral(
        "<media><media-item><url>https://m/1.jpg</url><type>Photos</type><name>1.jpg</name></media-item>"
        "<media-item><url>https://m/2.mp4</url><name>2.mp4</name></media-item></media>"));
    const QList<SingleMediaFileLinkData> links = response.mediaFileLinks();
    QCOMPARE(links.size(), 2);
    // The extra parentheses keep the commas inside the braces from being read as separators
    // between macro arguments.
    QCOMPARE(links[0], (SingleMediaFileLinkData{QStringLiteral("https://m/1.jpg"), QStringLiteral("Photos"), QStringLiteral("1.jpg")}));
    // The second record has no type of its own and repeats the first one's.
    QCOMPARE(links[1], (SingleMediaFileLinkData{QStringLiteral("https://m/2.mp4"), QStringLiteral("Photos"), QStringLiteral("2.mp4")}));

    // The record is counted as soon as media-item is there, but URL does not match url, so a
    // caller can meet an entry with an empty link.
    SingleProjectFileDownloadResponse upperCase;
    upperCase.parse(QStringLiteral("<media><media-item><URL>x</URL></media-item></media>"));
    QCOMPARE(upperCase.mediaFileLinks().size(), 1);
    QVERIFY(upperCase.mediaFileLinks().first().url.isEmpty());
}

// A missing element and an empty reply both give an empty bucket name, so the name alone does not
// tell them apart.
void TstWebResponses::beginUpload_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("bucket");
    QTest::newRow("plain") << "<InitUploadResult><BucketName>B-1</BucketName></InitUploadResult>" << "B-1";
    QTest::newRow("missing") << "<InitUploadResult/>" << "";
    QTest::newRow("empty") << "" << "";
}

void TstWebResponses::beginUpload()
{
    QFETCH(QString, reply);
    QFETCH(QString, bucket);
    BeginUploadProjectResponse response;
    response.parse(reply);
    QCOMPARE(response.bucketName(), bucket);
}

void TstWebResponses::status_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QDateTime>("date");
    QTest::newRow("UTC") << "<Status><CurrentDate>2024-03-05T14:03:09Z</CurrentDate></Status>"
                         << QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9), Qt::UTC);
    // 16:03:09 at two hours ahead of UTC is 14:03:09 UTC, the same instant as in the row above.
    QTest::newRow("offset") << "<Status><CurrentDate>2024-03-05T16:03:09+02:00</CurrentDate></Status>"
                            << QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9), Qt::UTC);
    // Without a zone the time is taken as local. Unlike the project dates, this field also accepts
    // a zone.
    QTest::newRow("local") << "<Status><CurrentDate>2024-03-05T14:03:09</CurrentDate></Status>"
                           << QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9), Qt::LocalTime);
    QTest::newRow("missing") << "<Status/>" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("other form") << "<Status><CurrentDate>Tue, 05 Mar 2024</CurrentDate></Status>" << QDateTime();
}

void TstWebResponses::status()
{
    QFETCH(QString, reply);
    QFETCH(QDateTime, date);
    StatusResponse response;
    response.parse(reply);
    // Validity is compared for every row; the date itself is compared only where one is expected,
    // since an invalid date has no time to check.
    QCOMPARE(response.currentDate().isValid(), date.isValid());
    if (date.isValid())
        QCOMPARE(response.currentDate(), date);
}

void TstWebResponses::bucketGet_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("exists");
    QTest::newRow("named") << "<Bucket><Name>b</Name></Bucket>" << true;
    // The presence of the Name element decides, not its text, so an empty name still means that
    // the bucket exists.
    QTest::newRow("empty name") << "<Bucket><Name></Name></Bucket>" << true;
    QTest::newRow("prefixed") << "<x:Bucket xmlns:x=\"urn:b\"><x:Name>b</x:Name></x:Bucket>" << true;
    QTest::newRow("no name") << "<Bucket/>" << false;
    QTest::newRow("empty") << "" << false;
}

void TstWebResponses::bucketGet()
{
    QFETCH(QString, reply);
    QFETCH(bool, exists);
    BucketGetResponse response;
    response.parse(reply);
    QCOMPARE(response.bucketExists(), exists);
}

// Four records cover a full entry, a directory, an entry without a type and one with odd values.
void TstWebResponses::listing()
{
    ListOfFilesFromLocationResponse response;
    response.parse(QStringLiteral(
        "<ListResult><Count>5</Count><Objects>"
        "<ObjectModel><Key>Photos/a.jpg</Key><FileName>a.jpg</FileName><ModifiedDate>2024-03-05T14:03:09Z</ModifiedDate>"
        "<Size>1234</Size><Type>File</Type></ObjectModel>"
        "<ObjectModel><Key>Photos/</Key><Type>Directory</Type></ObjectModel>"
        "<ObjectModel><Key>x</Key><Size>-3</Size></ObjectModel>"
        "<ObjectModel><Type>directory</Type><Size>big</Size></ObjectModel>"
        "</Objects></ListResult>"));
    const QList<BucketObjectData> files = response.files();
    // The count is taken from the Count element and not from the records: the reply says 5 but
    // holds four.
    QCOMPARE(response.count(), 5);
    QCOMPARE(files.size(), 4);
    QCOMPARE(files[0].key, QStringLiteral("Photos/a.jpg"));
    QCOMPARE(files[0].fileName, QStringLiteral("a.jpg"));
    QCOMPARE(files[0].modifiedDate, QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9), Qt::UTC));
    QCOMPARE(files[0].size, qint64(1234));
    QCOMPARE(files[0].type, int(BucketObjectData::TypeFile));
    QCOMPARE(files[1].type, int(BucketObjectData::TypeDirectory));
    QVERIFY(files[1].fileName.isEmpty());
    // No Type element gives TypeUnknown. Type text other than the exact word Directory gives
    // TypeFile, as the lower-case "directory" of the last record shows.
    QCOMPARE(files[2].type, int(BucketObjectData::TypeUnknown));
    // Sizes are signed and a negative one is passed on as it is, so callers can receive -3. Text
    // that is no number, such as "big" below, gives 0.
    QCOMPARE(files[2].size, qint64(-3));
    QCOMPARE(files[3].type, int(BucketObjectData::TypeFile));
    QCOMPARE(files[3].size, qint64(0));
}

void TstWebResponses::listingMalformed_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("count");
    // The second record is cut off inside a tag and is dropped. Without a Count element the count
    // is 0, even though one file was read.
    QTest::newRow("broken after first") << "<r><ObjectModel><Key>a</Key></ObjectModel><ObjectModel><Key>b</Ke" << 1 << 0;
    QTest::newRow("count not a number") << "<r><Count>many</Count></r>" << 0 << 0;
    // Count is also read when it follows the records, and an empty ObjectModel is still a record.
    // The two numbers, 1 and 9, are not made to agree.
    QTest::newRow("count after records") << "<r><ObjectModel/><Count>9</Count></r>" << 1 << 9;
    // XML allows only one root element, so reading ends after the first and the record in the
    // second is not added.
    QTest::newRow("two roots") << "<r><ObjectModel/></r><r><ObjectModel/></r>" << 1 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
}

void TstWebResponses::listingMalformed()
{
    QFETCH(QString, reply);
    QFETCH(int, files);
    QFETCH(int, count);
    ListOfFilesFromLocationResponse response;
    response.parse(reply);
    QCOMPARE(response.files().size(), files);
    QCOMPARE(response.count(), count);
}

void TstWebResponses::multipartInit_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("id");
    QTest::newRow("id") << "<InitMultipartUploadResponse><MultipartUploadId>u-1</MultipartUploadId></InitMultipartUploadResponse>"
                        << "u-1";
    // A reply without the id is not reported as an error here; it shows as an empty id.
    QTest::newRow("missing") << "<InitMultipartUploadResponse/>" << "";
}

void TstWebResponses::multipartInit()
{
    QFETCH(QString, reply);
    QFETCH(QString, id);
    UploadFileMultiPartInitResponse response;
    response.parse(reply);
    QCOMPARE(response.multipartUploadId(), id);
}

// Runs the slots with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TstWebResponses)
#include "tst_webresponses.moc"
