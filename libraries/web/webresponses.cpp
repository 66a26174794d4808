/*
 * Turns the text of the cloud client's replies into typed results. Each response class hands its
 * own ResponsePrivate object to the base constructor and reaches it through data<T>(); parse fills
 * that object and the getters read from it. The login and upload-status replies are JSON, the
 * two-step check is a bare word, and the other replies parsed here are XML, read through
 * XmlReplyReader callbacks. Only the login parser changes the shared success and error state; the
 * others leave a field at its default when the reply does not supply it.
 */
#include "webresponses.h"

#include "logger.h"
#include "xmlreplyreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace Quelto {
namespace Web {

using Logging::CLogger;

namespace {

// The type given to data<T>() has to be the one the constructor passed to Response; the same
// pairing holds for the private classes below.
class LoginResponsePrivate : public ResponsePrivate
{
public:
    QString accessToken;
    QString userName;
    QString userFirstName;
    QString userLastName;
    QString userCompanyId;
    QString userRoles;
    QDateTime expires;
    // Kept apart from the shared success flag: refused credentials give success true with valid
    // false, a usable login has both true.
    bool valid = false;
};

class Check2StepAuthenticationResponsePrivate : public ResponsePrivate
{
public:
    bool twoStepEnabled = false;
};

class ClientCredentialsResponsePrivate : public ResponsePrivate
{
public:
    QString url;
    QString clientId;
    QString secretKey;
};

class UserProjectsResponsePrivate : public ResponsePrivate
{
public:
    QList<UserProjectData> projects;
};

class UploadProjectsStatusResponsePrivate : public ResponsePrivate
{
public:
    QList<UploadStatusInfo> uploadStatusInfos;
};

class SingleProjectFileDownloadResponsePrivate : public ResponsePrivate
{
public:
    QList<SingleMediaFileLinkData> mediaFileLinks;
};

class BeginUploadProjectResponsePrivate : public ResponsePrivate
{
public:
    QString bucketName;
};

const char LoginCategory[] = "Quelto::Web::CLoginResponse";

} // namespace

// ---- LoginResponse

LoginResponse::LoginResponse()
    : Response(new LoginResponsePrivate)
{
}

// Looks at the first 800 characters only (4 * 200), masks them, then cuts to 200. A 5000-character
// reply gives at most 200 characters, "..." if cut, and " (5000 characters)".
QString LoginResponse::loggableExcerpt(const QString &reply)
{
    // Mask before cutting, so that a key whose value straddles the cut is masked too.
    QString text = reply.left(4 * LoggedReplyCharacters);
    // Group 1 is the quoted key with its colon, group 2 the value: "access_token":"abc" becomes
    // "access_token":"***". The closing quote is optional so that a string broken off by the
    // 800-character cut still matches; the last alternative takes numbers and other unquoted
    // values.
    static const QRegularExpression secretMember(
        QStringLiteral("(\"[^\"]*(?:token|password|secret|key|code)[^\"]*\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"?|[^,}\\s]*)"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(secretMember, QStringLiteral("\\1\"***\""));
    // Long runs of token characters are masked wherever they stand (a token outside any member).
    static const QRegularExpression tokenLike(QStringLiteral("[A-Za-z0-9._~+/=-]{20,}"));
    // A run of 19 such characters stays, one of 20 is replaced. Slash and dot belong to the set,
    // so a long path is masked as well.
    text.replace(tokenLike, QStringLiteral("***"));
    static const QRegularExpression controls(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    // Line breaks and tabs of the reply become spaces, so the excerpt adds no lines of its own to
    // the log.
    text.replace(controls, QStringLiteral(" "));
    if (text.size() > LoggedReplyCharacters)
        text = text.left(LoggedReplyCharacters) + QStringLiteral("...");
    // The count is that of the whole reply, not of the excerpt. arg() is applied to the suffix
    // alone, so a "%1" inside the reply stays as it is.
    return text + QStringLiteral(" (%1 characters)").arg(reply.size());
}

// The outcome of the request must be in success before this runs, because the final validity
// combines it with the token.
void LoginResponse::parse(const QString &reply)
{
    LoginResponsePrivate *p = data<LoginResponsePrivate>();
    // A cancelled request is not read at all, and its success and error stay as they were.
    if (p->cancelled) {
        p->valid = false;
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The reply may hold the token or echo the password: the log gets a masked excerpt only.
        CLogger::logMessage(CLogger::LogLevelError, QLatin1String(LoginCategory),
                            QStringLiteral("Error during parsing Login response. \nOffset to error location in data: ")
                                + QString::number(parseError.offset) + QStringLiteral("\nMessage: \n")
                                + parseError.errorString() + QStringLiteral("\nJson data: \n")
                                + loggableExcerpt(reply));
        p->valid = false;
        p->success = false;
        p->error = ErrorLoginResponse;
        return;
    }
    // For JSON that is not an object, such as "[]", this is an empty object; it then falls through
    // to the missing-token case below.
    const QJsonObject object = document.object();
    if (object.contains(QLatin1String("error"))) {
        p->valid = false;
        // The comparison is exact in type and letter case. The server did answer, so success
        // becomes true while valid stays false; loginResult() reads that pair as false
        // credentials.
        if (object.value(QLatin1String("error")) == QJsonValue(QStringLiteral("invalid_grant"))) {
            p->success = true;
            p->error = ErrorAuthentication;
        }
        return;
    }
    // A member that is absent or not a string gives an empty string; apart from the token, that
    // does not make the login invalid.
    p->accessToken = object.value(QLatin1String("access_token")).toString();
    p->userName = object.value(QLatin1String("userName")).toString();
    p->userFirstName = object.value(QLatin1String("userFirstName")).toString();
    p->userLastName = object.value(QLatin1String("userLastName")).toString();
    p->userCompanyId = object.value(QLatin1String("userCompanyId")).toString();
    p->userRoles = object.value(QLatin1String("userRoles")).toString();
    // The member name really starts with a dot. Text that does not parse leaves an invalid
    // QDateTime, which has no effect on valid.
    p->expires = QDateTime::fromString(object.value(QLatin1String(".expires")).toString(), Qt::RFC2822Date);
    // A reply that failed on the network (a server error page in JSON) or that names no token is not a login.
    p->valid = p->success && !p->accessToken.isEmpty();
    // Success is withdrawn here, otherwise loginResult() would take a reply without a token for
    // wrong credentials.
    if (p->success && p->accessToken.isEmpty()) {
        CLogger::logMessage(CLogger::LogLevelError, QLatin1String(LoginCategory),
                            QStringLiteral("Login response without access token."));
        p->success = false;
        p->error = ErrorLoginResponse;
    }
}

QString LoginResponse::accessToken() const { return data<LoginResponsePrivate>()->accessToken; }
QString LoginResponse::userName() const { return data<LoginResponsePrivate>()->userName; }
QString LoginResponse::userFirstName() const { return data<LoginResponsePrivate>()->userFirstName; }
QString LoginResponse::userLastName() const { return data<LoginResponsePrivate>()->userLastName; }
QString LoginResponse::userCompanyId() const { return data<LoginResponsePrivate>()->userCompanyId; }
QString LoginResponse::userRoles() const { return data<LoginResponsePrivate>()->userRoles; }
QDateTime LoginResponse::expires() const { return data<LoginResponsePrivate>()->expires; }

// Cancellation is asked for again because it may come after parse has set valid.
bool LoginResponse::isValid() const
{
    return data<LoginResponsePrivate>()->valid && !isCancelled();
}

// The order carries the meaning: success counts as false credentials only because a valid login
// has already returned. The time-out result is the remainder, so it also covers malformed JSON and
// a reply without a token.
QueltoWebApi::LoginResult LoginResponse::loginResult() const
{
    if (isValid())
        return QueltoWebApi::LoginResult::LoginResultSuccess;
    if (isSuccess())
        return QueltoWebApi::LoginResult::LoginResultFalseCredentials;
    if (isCancelled())
        return QueltoWebApi::LoginResult::LoginResultCancelled;
    return QueltoWebApi::LoginResult::LoginResultTimeOut;
}

// ---- Check2StepAuthenticationResponse

Check2StepAuthenticationResponse::Check2StepAuthenticationResponse()
    : Response(new Check2StepAuthenticationResponsePrivate)
{
}

// The whole text is compared without trimming: "True" matches, "true" followed by a line break
// does not.
void Check2StepAuthenticationResponse::parse(const QString &reply)
{
    data<Check2StepAuthenticationResponsePrivate>()->twoStepEnabled = reply.toLower() == QLatin1String("true");
}

bool Check2StepAuthenticationResponse::isTwoStepEnabled() const
{
    return data<Check2StepAuthenticationResponsePrivate>()->twoStepEnabled;
}

// ---- ClientCredentialsResponse

ClientCredentialsResponse::ClientCredentialsResponse()
    : Response(new ClientCredentialsResponsePrivate)
{
}

void ClientCredentialsResponse::parse(const QString &reply)
{
    ClientCredentialsResponsePrivate *p = data<ClientCredentialsResponsePrivate>();
    // Each branch calls elementText() at most once per element, since that call moves the reader
    // on to the closing tag. If an element occurs twice, the last one wins.
    XmlReplyReader::read(reply, [p](const QString &name, XmlReplyReader &reader) {
        if (name == QLatin1String("Url"))
            p->url = reader.elementText();
        else if (name == QLatin1String("ClientId"))
            p->clientId = reader.elementText();
        else if (name == QLatin1String("SecretKey"))
            p->secretKey = reader.elementText();
    });
}

QString ClientCredentialsResponse::url() const { return data<ClientCredentialsResponsePrivate>()->url; }
QString ClientCredentialsResponse::clientId() const { return data<ClientCredentialsResponsePrivate>()->clientId; }
QString ClientCredentialsResponse::secretKey() const { return data<ClientCredentialsResponsePrivate>()->secretKey; }

// ---- UserProjectsResponse

UserProjectsResponse::UserProjectsResponse()
    : Response(new UserProjectsResponsePrivate)
{
}

// Fields collect in current until the closing ProjectInfo tag stores them, so a project cut off by
// an XML error before that tag is dropped while earlier ones stay. A second call on the same
// object appends to the list.
void UserProjectsResponse::parse(const QString &reply)
{
    UserProjectsResponsePrivate *p = data<UserProjectsResponsePrivate>();
    UserProjectData current;
    XmlReplyReader::read(
        reply,
        [&current](const QString &name, XmlReplyReader &reader) {
            if (name == QLatin1String("ProjectName")) {
                current.projectName = reader.elementText();
            } else if (name == QLatin1String("ProjectDate")) {
                // Accepts "2024-01-31T08:15:00" and takes it as local time; a trailing "Z" or
                // fractions of a second make the date invalid.
                QDateTime date = QDateTime::fromString(reader.elementText(), QStringLiteral("yyyy-MM-ddThh:mm:ss"));
                current.projectDate = date;
            } else if (name == QLatin1String("ProjectId")) {
                current.projectId = reader.elementText();
            } else if (name == QLatin1String("ProjectFolderName")) {
                current.projectFolderName = reader.elementText();
            } else if (name == QLatin1String("DiskUsage")) {
                // Text that is not a number, is negative or exceeds 64 bits gives 0.
                current.diskUsage = reader.elementText().toULongLong();
            }
        },
        [p, &current](const QString &name) {
            if (name == QLatin1String("ProjectInfo")) {
                p->projects.append(current);
                // Without this reset, a project lacking an element would inherit the value of the
                // one before it.
                current = UserProjectData();
            }
        });
}

QList<UserProjectData> UserProjectsResponse::projects() const { return data<UserProjectsResponsePrivate>()->projects; }

// ---- UploadProjectsStatusResponse

UploadProjectsStatusResponse::UploadProjectsStatusResponse()
    : Response(new UploadProjectsStatusResponsePrivate)
{
}

// Anything but a JSON array leaves the list as it was, with no log line and no change to the error
// state.
void UploadProjectsStatusResponse::parse(const QString &reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
    if (document.isNull() || !document.isArray())
        return;
    UploadProjectsStatusResponsePrivate *p = data<UploadProjectsStatusResponsePrivate>();
    const QJsonArray array = document.array();
    for (const QJsonValue &element : array) {
        // An element that is not an object still yields an entry, with an empty id and status 0,
        // so the list is as long as the array.
        const QJsonObject object = element.toObject();
        UploadStatusInfo info;
        info.projectId = object.value(QLatin1String("projectId")).toString();
        // Only whole JSON numbers are taken: 3 gives 3, while "3" in quotes or 2.5 gives 0.
        info.status = object.value(QLatin1String("status")).toInt(0);
        p->uploadStatusInfos.append(info);
    }
}

QList<UploadStatusInfo> UploadProjectsStatusResponse::uploadStatusInfos() const
{
    return data<UploadProjectsStatusResponsePrivate>()->uploadStatusInfos;
}

// ---- SingleProjectFileDownloadResponse

SingleProjectFileDownloadResponse::SingleProjectFileDownloadResponse()
    : Response(new SingleProjectFileDownloadResponsePrivate)
{
}

void SingleProjectFileDownloadResponse::parse(const QString &reply)
{
    SingleProjectFileDownloadResponsePrivate *p = data<SingleProjectFileDownloadResponsePrivate>();
    // Lives for one call, so values carry over between the records of one reply but not into the
    // next reply.
    SingleMediaFileLinkData current;
    XmlReplyReader::read(
        reply,
        [&current](const QString &name, XmlReplyReader &reader) {
            if (name == QLatin1String("url"))
                current.url = reader.elementText();
            else if (name == QLatin1String("type"))
                current.type = reader.elementText();
            else if (name == QLatin1String("name"))
                current.name = reader.elementText();
        },
        [p, &current](const QString &name) {
            // The record is not cleared: a later record without a field repeats the earlier value.
            if (name == QLatin1String("media-item"))
                p->mediaFileLinks.append(current);
        });
}

QList<SingleMediaFileLinkData> SingleProjectFileDownloadResponse::mediaFileLinks() const
{
    return data<SingleProjectFileDownloadResponsePrivate>()->mediaFileLinks;
}

// ---- BeginUploadProjectResponse

BeginUploadProjectResponse::BeginUploadProjectResponse()
    : Response(new BeginUploadProjectResponsePrivate)
{
}

// The name is matched at any depth; without such an element bucketName stays empty.
void BeginUploadProjectResponse::parse(const QString &reply)
{
    BeginUploadProjectResponsePrivate *p = data<BeginUploadProjectResponsePrivate>();
    XmlReplyReader::read(reply, [p](const QString &name, XmlReplyReader &reader) {
        if (name == QLatin1String("BucketName"))
            p->bucketName = reader.elementText();
    });
}

QString BeginUploadProjectResponse::bucketName() const { return data<BeginUploadProjectResponsePrivate>()->bucketName; }

// ---- ResetPasswordResponse

ResetPasswordResponse::ResetPasswordResponse()
    : Response(new ResponsePrivate)
{
}

} // namespace Web
} // namespace Quelto
