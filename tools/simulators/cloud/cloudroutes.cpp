/*
 * Answers the requests of a simulated cloud service: a web host that hands out tokens, project
 * lists and media links, and a storage service that keeps buckets and objects as files.
 * checkBearer, checkSignature and readBody either let a request pass or fill in a refusal; the
 * handlers build the replies and mostly leave a note in the request's record. An upload runs from
 * uploadInit, which names the bucket, through bucketCreate and putFile or the multipart calls, to
 * uploadFinished, which turns the pending entry into a project. Handlers that use context.body
 * rely on readBody having filled it.
 */
#include "cloudservicecontext.h"
#include "storagesignature.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QUuid>

#include <tuple>

// The routes of the web host and the storage service.
namespace Gv {
namespace Simulators {

using namespace CloudReplies;

namespace {

// The request bodies by route: root element, namespace and children in order. A child name starting with
// "=" holds Base64, "*" holds a list of strings, "?" may be left out, and "a|b" takes either name.
const XmlBodyShape &bodyShape(const QString &route)
{
    // Built once, on the first call, and shared by later calls; C++ makes the initialisation of a
    // local static thread-safe. The keys must equal the route names in context.record.route, by
    // which readBody looks them up.
    static const QHash<QString, XmlBodyShape> shapes = [] {
        const QList<std::tuple<const char *, const char *, const QString *, QStringList>> table = {
            {"resetPassword", "AccountApiController.ResetPasswordBindingModel", &XmlNamespaces::Account, {"UserName"}},
            {"uploadInit",
             "InitUploadProcesModel",
             &XmlNamespaces::Web,
             {"CompanyId", "CreationDate", "Email", "HasPermissionsToOverrideAllProject", "ProjectId", "ProjectName"}},
            {"uploadFinished",
             "UploadProcesMessageModel",
             &XmlNamespaces::Web,
             {"?ImportType|TessalineImport", "ProjectId"}},
            {"uploadCancel", "UploadProcesMessageModel", &XmlNamespaces::Web, {"ProjectId"}},
            {"bucketCreate", "BucketRequest", &XmlNamespaces::Service, {"BucketName"}},
            {"listFiles",
             "FileListFromLocationsRequest",
             &XmlNamespaces::Service,
             {"BucketName", "Delimiter", "*Prefixes"}},
            {"putFile",
             "PutFileRequest",
             &XmlNamespaces::Service,
             {"BucketName", "=InputFileArray", "OutputFilePath", "ProjectFolderName"}},
            {"multipartInit", "InitMultipartUploadRequest", &XmlNamespaces::Service, {"BucketName", "OutputFilePath"}},
            {"multipartUpload",
             "PutMultipartUploadRequest",
             &XmlNamespaces::Service,
             {"=InputFilePartArray", "MultipartUploadId", "PartNumber"}},
            {"multipartComplete",
             "CompleteMultipartUploadRequest",
             &XmlNamespaces::Service,
             {"MultipartUploadId", "ProjectFolderName"}},
            {"multipartAbort", "AbortMultipartUploadRequest", &XmlNamespaces::Service, {"MultipartUploadId"}},
            {"transcoding",
             "PutJobForEachPresetRequest",
             &XmlNamespaces::Service,
             {"BucketName", "FileKey", "OutputKeyWithoutExtension"}},
        };
        QHash<QString, XmlBodyShape> out;
        for (const auto &[route, root, ns, children] : table) {
            XmlBodyShape shape;
            shape.root = QLatin1String(root);
            shape.namespaceUri = *ns;
            // Works on a copy, since the marker is cut off. "?ImportType|TessalineImport" becomes
            // an optional child named ImportType with the alternative TessalineImport, and
            // "=InputFileArray" a Base64 child named InputFileArray.
            for (QString name : children) {
                XmlBodyShape::Child child;
                child.optional = name.startsWith(QLatin1Char('?'));
                child.base64 = name.startsWith(QLatin1Char('='));
                child.list = name.startsWith(QLatin1Char('*'));
                // Just the first character is tested and removed, so a child can carry one marker,
                // not two.
                if (child.optional || child.base64 || child.list)
                    name.remove(0, 1);
                child.name = name.section(QLatin1Char('|'), 0, 0);
                // Without a "|" section 1 does not exist and the alternative stays empty.
                child.alternative = name.section(QLatin1Char('|'), 1);
                shape.children.append(child);
            }
            out.insert(QLatin1String(route), shape);
        }
        return out;
    }();
    // Static, so that the returned reference stays valid. Its empty root tells readBody that the
    // route takes no body.
    static const XmlBodyShape none;
    const auto found = shapes.constFind(route);
    return found == shapes.constEnd() ? none : *found;
}

QString formValue(const QByteArray &raw)
{
    // Plus signs turn into spaces before the percent escapes are decoded. In the other order an
    // escaped plus would be lost: "a%2Bb+c" has to give "a+b c".
    QByteArray text = raw;
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

} // namespace

// --- checks ------------------------------------------------------------------------------------------------------

bool CloudService::checkBearer(Context &context, HttpResponse *refusal)
{
    // Accepts a token found in m_tokens, where token() puts them, and passes its user on in
    // context.userName. The client gets the same 401 text whatever the reason; the exact reason
    // goes into the record's note.
    const QByteArray authorization = context.request.header("Authorization");
    QString problem;
    if (!authorization.startsWith("Bearer ")) {
        problem = QStringLiteral("no bearer token");
    } else {
        // Skips the seven characters of "Bearer ", the space included. A token whose expiry equals
        // the current service time already counts as expired.
        const auto found = m_tokens.constFind(QString::fromUtf8(authorization.mid(7)));
        if (found == m_tokens.constEnd())
            problem = QStringLiteral("unknown bearer token");
        else if (found->expiresUtc <= serviceNow())
            problem = QStringLiteral("bearer token expired");
        else
            context.userName = found->userName;
    }
    if (problem.isEmpty())
        return true;
    context.record.note = problem;
    *refusal = reply(401, JsonType, "{\"Message\":\"Authorization has been denied for this request.\"}");
    refusal->setHeader("WWW-Authenticate", "Bearer");
    return false;
}

bool CloudService::checkSignature(Context &context, HttpResponse *refusal)
{
    // Verifies the request against the configured client id and secret key, the same pair that
    // credentials() hands out. The Date header is judged by serviceNow() and the configured
    // window.
    StorageSignature::Request request;
    request.method = context.request.method;
    request.date = context.request.header("Date");
    request.messageToken = context.request.header("X-QueltoService-MessageToken");
    request.clientId = context.request.header("X-QueltoService-ClientId");
    request.authorization = context.request.header("Authorization");
    // The signature covers context.rel, so the client has to sign the path in exactly this form.
    request.path = context.rel.toUtf8();
    const StorageSignature::Verdict verdict = StorageSignature::verify(
        request, m_config.clientId.toUtf8(), m_config.secretKey.toUtf8(), serviceNow(), m_config.dateWindowSeconds);
    // Recorded before the verdict is acted on, so accepted requests show it too.
    context.record.signature = QLatin1String(StorageSignature::verdictText(verdict));
    if (verdict == StorageSignature::Verdict::Valid)
        return true;
    // Rebuilds the text the service expects to be signed, so that whoever debugs a client can
    // compare it with their own. Line breaks are shown as a backslash and an n, which keeps the
    // note on one line.
    QByteArray signedText = StorageSignature::stringToSign(request.method, request.date, request.messageToken,
                                                           request.clientId, request.path);
    signedText.replace('\n', "\\n");
    context.record.note = QStringLiteral("signature %1; the service signs \"%2\"")
                              .arg(context.record.signature, QString::fromUtf8(signedText));
    // A request without a signature gets 401, one whose signature fails for another reason 403.
    const bool missing = verdict == StorageSignature::Verdict::Missing;
    *refusal = reply(missing ? 401 : 403, XmlType,
                     XmlReply("ErrorResponse", XmlNamespaces::Service)
                         .text("Code", missing ? QStringLiteral("MissingSignature") : QStringLiteral("AccessDenied"))
                         .text("Message", QStringLiteral("Request signature %1.").arg(context.record.signature))
                         .finish());
    return false;
}

bool CloudService::readBody(Context &context, HttpResponse *refusal)
{
    // Parses the XML body into context.body by the shape of the route, so context.record.route
    // must be set before this is called.
    const XmlBodyShape &shape = bodyShape(context.record.route);
    if (shape.root.isEmpty())
        return true; // a route without a body
    XmlBody *body = &context.body;
    QString reason;
    const QString tempDir = m_dataDir + QStringLiteral("/tmp");
    std::unique_ptr<QIODevice> device;
    bool ok = false;
    // The body is either held in memory or spooled, in which case it is read through a device. If
    // no device can be opened, reason stays empty and the note below says "unreadable".
    if (!context.request.spool) {
        ok = XmlBody::read(context.request.body, shape, tempDir, m_config.checkNamespaces, body, &reason);
    } else {
        device = context.request.openBody();
        ok = device && XmlBody::read(device.get(), shape, tempDir, m_config.checkNamespaces, body, &reason);
    }
    // Copied to the record before ok is tested, so that a refused body still shows what could be
    // read of it.
    context.record.xmlRoot = body->root;
    context.record.xmlNamespace = body->rootNamespace;
    for (const XmlBody::Element &element : body->elements) {
        // Decoded content is shown by its size alone, and a list is joined: the prefixes Picture/
        // and Video/ appear as "Picture/|Video/".
        QString shown = element.text;
        if (element.decoded)
            shown = QStringLiteral("<%1 bytes>").arg(element.decodedSize);
        else if (!element.items.isEmpty())
            shown = element.items.join(QLatin1Char('|'));
        context.record.xmlElements.append({element.name, shown});
    }
    if (ok)
        return true;
    context.record.note =
        QStringLiteral("body refused: %1").arg(reason.isEmpty() ? QStringLiteral("unreadable") : reason);
    *refusal = reply(400, XmlType,
                     XmlReply("ErrorResponse", shape.namespaceUri)
                         .text("Code", QStringLiteral("BadRequest"))
                         .text("Message", context.record.note)
                         .finish());
    return false;
}

// --- web host ----------------------------------------------------------------------------------------------------

HttpResponse CloudService::twoStepCheck(Context &context)
{
    // An unknown name gets the same "false" as an account without a code. Names are compared
    // without regard to case, and the last match counts, as in token(), so both settle on the same
    // account.
    const QString userName = context.query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
    bool enabled = false;
    for (const Account &account : m_config.accounts) {
        if (account.userName.compare(userName, Qt::CaseInsensitive) == 0)
            enabled = !account.twoFactorCode.isEmpty();
    }
    context.record.note = QStringLiteral("two-step %1 for \"%2\"").arg(enabled ? "on" : "off", userName);
    return reply(200, TextType, enabled ? "true" : "false");
}

HttpResponse CloudService::token(Context &context)
{
    // The steps below check the form, the account and the second factor in turn, then issue a
    // token. Each refusal goes through this helper, which answers 400 with an error code and a
    // description and puts both into the note.
    auto oauthError = [&context](const char *error, const QString &description) {
        context.record.note = QStringLiteral("%1: %2").arg(QLatin1String(error), description);
        return reply(400, JsonType,
                     QJsonDocument(QJsonObject{{QStringLiteral("error"), QLatin1String(error)},
                                               {QStringLiteral("error_description"), description}})
                         .toJson(QJsonDocument::Compact));
    };
    if (!context.request.header("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
        return oauthError("invalid_request", QStringLiteral("The body must be a form."));
    QMap<QString, QString> form;
    // An empty body still yields one empty field and is refused as malformed, as are "=x" and a
    // trailing "&". The first "=" divides a field, so "a=b=c" gives the name a and the value
    // "b=c".
    for (const QByteArray &field : context.request.body.split('&')) {
        const int equals = field.indexOf('=');
        if (equals <= 0)
            return oauthError("invalid_request", QStringLiteral("Malformed form field."));
        const QString name = formValue(field.left(equals));
        // Compared after decoding, so "user%6Eame" and "username" count as the same field.
        if (form.contains(name))
            return oauthError("invalid_request", QStringLiteral("Field %1 given twice.").arg(name));
        form.insert(name, formValue(field.mid(equals + 1)));
    }
    if (form.value(QStringLiteral("grant_type")) != QLatin1String("password"))
        return oauthError("unsupported_grant_type", QStringLiteral("Only the password grant is supported."));
    const Account *account = nullptr;
    // The loop does not stop at a match: of names that differ only in case, the last one
    // configured is used.
    for (const Account &candidate : m_config.accounts) {
        if (candidate.userName.compare(form.value(QStringLiteral("username")), Qt::CaseInsensitive) == 0)
            account = &candidate;
    }
    // One text for an unknown user and a wrong password, so the reply does not tell which of them
    // it was.
    const QString incorrect = QStringLiteral("The user name or password is incorrect.");
    if (!account || account->password != form.value(QStringLiteral("password")))
        return oauthError("invalid_grant", incorrect);
    // Asked for only when the account has a code, and only once the password was right. A form
    // without the field gives an empty string here, which never equals a code that is set.
    if (!account->twoFactorCode.isEmpty()
        && form.value(QStringLiteral("twoFactorAuthenticationCode")) != account->twoFactorCode)
        return oauthError("invalid_grant", QStringLiteral("The two-factor code is incorrect."));

    // 32 random bytes, filled as eight 32-bit words. The length has to stay a multiple of four,
    // because size() / 4 drops a remainder and the last bytes would stay uninitialised. Encoded
    // without padding they make 43 characters.
    QByteArray random(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    const QString accessToken =
        QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // Read once, so that the stored expiry, expires_in and the two dates in the answer agree with
    // each other.
    const QDateTime issued = serviceNow();
    const QDateTime expires = issued.addSecs(account->tokenLifetimeSeconds);
    // Added beside the user's earlier tokens, which go on working until they expire themselves.
    m_tokens.insert(accessToken, Token{account->userName, expires});
    context.record.note = QStringLiteral("token for %1 until %2").arg(account->userName, isoUtc(expires));
    const QJsonObject answer{
        {QStringLiteral("access_token"), accessToken},
        {QStringLiteral("token_type"), QStringLiteral("bearer")},
        {QStringLiteral("expires_in"), double(account->tokenLifetimeSeconds)},
        {QStringLiteral("userName"), account->userName},
        {QStringLiteral("userFirstName"), account->firstName},
        {QStringLiteral("userLastName"), account->lastName},
        {QStringLiteral("userCompanyId"), account->companyId},
        {QStringLiteral("userRoles"), account->role},
        {QStringLiteral(".issued"), QString::fromLatin1(rfc2822(issued))},
        {QStringLiteral(".expires"), QString::fromLatin1(rfc2822(expires))},
    };
    return reply(200, JsonType, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

HttpResponse CloudService::credentials(Context &context)
{
    // Gives the client what it needs to sign storage requests. checkSignature verifies with the
    // same two configured values, so both places must go on reading them from m_config.
    return reply(200, XmlType,
                 XmlReply("CompanyQueltoServiceModel", XmlNamespaces::Web)
                     .text("ClientId", m_config.clientId)
                     .text("SecretKey", m_config.secretKey)
                     .text("Url", storageUrlLocked())
                     .finish());
}

HttpResponse CloudService::projects(Context &context)
{
    // Stays false when pageSize is missing or not a number, and then every project is listed. With
    // pageSize=2 the loop ends on reaching the third project; zero gives an empty list.
    bool limited = false;
    const qint64 pageSize = context.query.queryItemValue(QStringLiteral("pageSize")).toLongLong(&limited);
    XmlReply out("ArrayOfProjectInfo", XmlNamespaces::Web);
    qint64 count = 0;
    for (const Project &project : allProjectsLocked()) {
        if (limited && count >= pageSize)
            break;
        ++count;
        // A configured usage of zero or more is reported as it is. A negative one means that none
        // was set, and the size of the project's bucket is used in its place.
        const qint64 usage = project.diskUsage >= 0 ? project.diskUsage : bucketSizeLocked(project.projectFolderName);
        out.start("ProjectInfo")
            .text("DiskUsage", QString::number(usage))
            .text("ProjectDate", project.projectDate)
            .text("ProjectFolderName", project.projectFolderName)
            .text("ProjectId", project.projectId)
            .text("ProjectName", project.projectName)
            .end();
    }
    context.record.note = QStringLiteral("%1 projects").arg(count);
    return reply(200, XmlType, out.finish());
}

HttpResponse CloudService::uploadStatuses(Context &context)
{
    // Plays a script of status numbers for each project, one step per query, so that a polling
    // client sees an import move on. The position is kept in m_statusQueries between requests.
    const QJsonDocument document = QJsonDocument::fromJson(context.request.body);
    const QJsonValue ids = document.object().value(QStringLiteral("Projects"));
    if (!document.isObject() || !ids.isArray()) {
        context.record.note = QStringLiteral("body is not {\"Projects\": [...]}");
        return reply(400, JsonType, "{\"Message\":\"The request is invalid.\"}");
    }
    QJsonArray answer;
    for (const QJsonValue &value : ids.toArray()) {
        const QString id = value.toString();
        // The project's own script comes first, then the one for "*", then a plain 2 for a project
        // that exists. With a "*" script even unknown ids get a status.
        QList<int> script = m_config.importStatus.value(id);
        if (script.isEmpty())
            script = m_config.importStatus.value(QStringLiteral("*"));
        if (script.isEmpty() && findProjectLocked(id))
            script = {2};
        // An unknown id without a script is left out of the answer; it does not make the request
        // fail.
        if (script.isEmpty())
            continue;
        // Counts the queries for this id. With the script 0, 1, 2 the answers are 0, 1, 2, 2 and
        // so on, since qMin holds the index at the last entry. An id listed twice in one request
        // moves on two steps.
        const int step = m_statusQueries.value(id);
        m_statusQueries.insert(id, step + 1);
        answer.append(QJsonObject{{QStringLiteral("projectId"), id},
                                  {QStringLiteral("status"), script.at(qMin(step, script.size() - 1))}});
    }
    return reply(200, JsonType, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

HttpResponse CloudService::resetPassword(Context &context)
{
    // Only notes the request: no account is changed, and the reply is the same whether or not the
    // user exists.
    const XmlBody &body = context.body;
    m_resetRequests.append(body.text(QStringLiteral("UserName")));
    context.record.note = QStringLiteral("password reset for \"%1\"").arg(body.text(QStringLiteral("UserName")));
    return reply(200, JsonType, QByteArray());
}

HttpResponse CloudService::uploadInit(Context &context)
{
    // Begins an upload and holds its data under the project id until uploadFinished or
    // uploadCancel takes it out. The bucket is only named here; bucketCreate is what makes it.
    const XmlBody &body = context.body;
    const QString creationText = body.text(QStringLiteral("CreationDate"));
    const QDateTime creation = QDateTime::fromString(creationText, Qt::ISODate);
    // The time must end in Z as well as parse. One that ends in "+02:00" is valid ISO 8601 but is
    // refused all the same.
    if (!creation.isValid() || !creationText.endsWith(QLatin1Char('Z'))) {
        context.record.note = QStringLiteral("CreationDate \"%1\" is not an ISO 8601 UTC time").arg(creationText);
        return reply(400, XmlType, QByteArray());
    }
    PendingUpload upload;
    upload.projectId = body.text(QStringLiteral("ProjectId"));
    upload.projectName = body.text(QStringLiteral("ProjectName"));
    upload.creationDate = creation;
    upload.companyId = body.text(QStringLiteral("CompanyId"));
    upload.email = body.text(QStringLiteral("Email"));
    if (upload.projectId.isEmpty()) {
        context.record.note = QStringLiteral("empty ProjectId");
        return reply(400, XmlType, QByteArray());
    }
    // A project that exists keeps its bucket, so a repeated upload lands beside its earlier files.
    // A new project with the id 17 gets "Project-17".
    const Project *existing = findProjectLocked(upload.projectId);
    upload.bucketName = existing ? existing->projectFolderName : QStringLiteral("Project-") + upload.projectId;
    // A second uploadInit for the same id replaces the first one's data.
    m_pendingUploads.insert(upload.projectId, upload);
    context.record.note = QStringLiteral("upload of %1 into bucket %2").arg(upload.projectId, upload.bucketName);
    return reply(
        200, XmlType,
        XmlReply("InitUploadProcesResponse", XmlNamespaces::Web).text("BucketName", upload.bucketName).finish());
}

HttpResponse CloudService::uploadFinished(Context &context)
{
    // Turns the pending upload into a project that the list and document routes can find. It needs
    // an uploadInit before it, and a repeated call gets 404, because the first one removed the
    // pending entry.
    const XmlBody &body = context.body;
    const QString projectId = body.text(QStringLiteral("ProjectId"));
    const auto pending = m_pendingUploads.constFind(projectId);
    if (pending == m_pendingUploads.constEnd()) {
        context.record.note = QStringLiteral("no upload of %1 was begun").arg(projectId);
        return reply(404, XmlType, QByteArray());
    }
    Project project;
    project.projectId = projectId;
    project.projectName = pending->projectName;
    // Converted to UTC and written without a zone mark.
    project.projectDate = pending->creationDate.toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    project.projectFolderName = pending->bucketName;
    project.uploaded = true;
    // An earlier upload of the same project is dropped, so the id occurs once in the list. After a
    // removal the next entry moves into index i, hence the step back.
    for (int i = 0; i < m_uploadedProjects.size(); ++i) {
        if (m_uploadedProjects.at(i).projectId == projectId)
            m_uploadedProjects.removeAt(i--);
    }
    m_uploadedProjects.append(project);
    // The iterator pending is invalid from here on; whatever is needed from it has to be copied
    // before this line.
    m_pendingUploads.remove(projectId);
    // The body may carry either of two element names or neither. The text keeps them apart: the
    // bare value for ImportType, "TessalineImport=" and the value for the other, "none" if both
    // are absent.
    QString importType = QStringLiteral("none");
    if (const XmlBody::Element *element = body.element(QStringLiteral("ImportType")))
        importType = element->text;
    else if (body.element(QStringLiteral("TessalineImport")))
        importType = QStringLiteral("TessalineImport=") + body.text(QStringLiteral("TessalineImport"));
    m_finishedUploads.append(
        QJsonObject{{QStringLiteral("projectId"), projectId}, {QStringLiteral("importType"), importType}});
    context.record.note = QStringLiteral("%1 uploaded (import %2)").arg(projectId, importType);
    return reply(200, XmlType, QByteArray());
}

HttpResponse CloudService::uploadCancel(Context &context)
{
    // Cancelling an upload that was never begun succeeds too, and only the note shows the
    // difference. A bucket and objects already stored stay where they are.
    const XmlBody &body = context.body;
    const QString projectId = body.text(QStringLiteral("ProjectId"));
    const bool known = m_pendingUploads.remove(projectId) > 0;
    context.record.note = QStringLiteral("upload of %1 cancelled%2").arg(projectId, known ? "" : " (none was begun)");
    return reply(200, XmlType, QByteArray());
}

const CloudService::Project *CloudService::findProjectLocked(const QString &projectId) const
{
    // Uploaded projects are searched first, so a finished upload hides a configured project with
    // the same id. The pointer leads into one of the two lists and must not be kept once that list
    // changes.
    for (const Project &project : m_uploadedProjects) {
        if (project.projectId == projectId)
            return &project;
    }
    for (const Project &project : m_config.projects) {
        if (project.projectId == projectId)
            return &project;
    }
    return nullptr;
}

QList<CloudService::Project> CloudService::allProjectsLocked() const
{
    // Starts from a copy, so the configuration itself stays as it was. An upload with the id of a
    // configured project changes only that entry's name and date, and its folder and disk usage
    // remain the configured ones. Uploads with new ids follow at the end.
    QList<Project> out = m_config.projects;
    for (const Project &uploaded : m_uploadedProjects) {
        bool replaced = false;
        for (Project &project : out) {
            if (project.projectId == uploaded.projectId) {
                project.projectName = uploaded.projectName;
                project.projectDate = uploaded.projectDate;
                replaced = true;
            }
        }
        if (!replaced)
            out.append(uploaded);
    }
    return out;
}

HttpResponse CloudService::projectDocument(Context &context, const QString &projectId, const QString &kind)
{
    // Serves a configured document if there is one, else the matching file from the project's
    // bucket, else 404.
    const Project *project = findProjectLocked(projectId);
    if (!project) {
        context.record.note = QStringLiteral("no project %1").arg(projectId);
        return reply(404, TextType, "No such project.\n");
    }
    // Any kind other than "surveys" and "manholes" selects the project document.
    QString file = kind == QLatin1String("surveys") ? project->surveysDocumentFile
        : kind == QLatin1String("manholes")         ? project->manholesDocumentFile
                                                    : project->projectDocumentFile;
    if (file.isEmpty()) {
        // An uploaded project's own files stand for its documents.
        const QString key =
            kind == QLatin1String("manholes") ? QStringLiteral("manholes.xml") : QStringLiteral("project.xml");
        // Buckets are keyed by lower-case name. If the bucket is missing, value() returns an empty
        // one, the lookup finds nothing, and the request ends in the 404 below.
        const Bucket bucket = m_buckets.value(project->projectFolderName.toLower());
        if (bucket.objects.contains(key))
            file = bucket.objects.value(key).file;
    }
    if (file.isEmpty()) {
        context.record.note = QStringLiteral("project %1 has no %2 document").arg(projectId, kind);
        return reply(404, TextType, "No such document.\n");
    }
    return fileReply(file, QFileInfo(file).size(), XmlType);
}

QList<CloudService::MediaLink> CloudService::mediaLinksLocked(const Project &project) const
{
    // Collects links from three sources: configured media, the objects in the project's bucket,
    // and the configured hostile links. The path prefixes media/c/, media/o/ and media/h/ keep
    // them apart.
    const QString scheme = m_config.mediaLinkScheme;
    const QString base = linkBaseLocked(scheme);
    // With the scheme "file" the link points straight at the local file and path is ignored; with
    // another scheme path is appended to the base address.
    auto link = [&](const QString &path, const QString &file) {
        return scheme == QLatin1String("file") ? QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) : base + path;
    };
    QList<MediaLink> links;
    for (const MediaItem &item : project.media) {
        links.append(
            {link(QStringLiteral("media/c/%1/%2").arg(encodeSegment(project.projectId), encodeSegment(item.name)),
                  item.file),
             item.type, item.name});
    }
    const Bucket bucket = m_buckets.value(project.projectFolderName.toLower());
    for (auto it = bucket.objects.begin(); it != bucket.objects.end(); ++it) {
        const QString &key = it.key();
        if (key.contains(QLatin1String("/web/")))
            continue; // transcoded copies are not media of their own
        // The folder at the start of the key decides the type: "Picture/a.jpg" is listed under
        // Photos, "Video/a.mp4" under Videos. Other objects, such as project.xml, get no link.
        QString type;
        if (key.startsWith(QLatin1String("Picture/")))
            type = QStringLiteral("Photos");
        else if (key.startsWith(QLatin1String("Video/")))
            type = QStringLiteral("Videos");
        else
            continue;
        links.append(
            {link(QStringLiteral("media/o/%1/%2").arg(encodeSegment(bucket.name), encodeSegment(key)), it->file), type,
             lastSegment(key)});
    }
    // The index is part of the path, so hostile items with equal names still have different links.
    // The final true marks the link for mediaLinks(), which lets it through its name filter.
    for (int i = 0; i < m_config.hostileMediaLinks.size(); ++i) {
        const MediaItem &item = m_config.hostileMediaLinks.at(i);
        links.append({link(QStringLiteral("media/h/%1/%2").arg(i).arg(encodeSegment(item.name)), item.file), item.type,
                      item.name, true});
    }
    return links;
}

HttpResponse CloudService::mediaLinks(Context &context, const QString &projectId, const QString &fileName, bool all)
{
    // Lists all links, or those whose name equals fileName exactly. A name that matches nothing is
    // not an error: the reply is still 200, without an item of that name.
    const Project *project = findProjectLocked(projectId);
    if (!project) {
        context.record.note = QStringLiteral("no project %1").arg(projectId);
        return reply(404, TextType, "No such project.\n");
    }
    XmlReply out("ArrayOfMediaItem", XmlNamespaces::Web);
    int count = 0;
    for (const MediaLink &link : mediaLinksLocked(*project)) {
        // A hostile link answers every single-file request too, so the client has to cope with it.
        if (!all && link.name != fileName && !link.hostile)
            continue;
        out.start("media-item").text("url", link.url).text("type", link.type).text("name", link.name).end();
        ++count;
    }
    context.record.note = QStringLiteral("%1 media links").arg(count);
    return reply(200, XmlType, out.finish());
}

// --- storage service ---------------------------------------------------------------------------------------------

HttpResponse CloudService::serverStatus(Context &context)
{
    // CurrentDate comes from serviceNow(), the clock checkSignature uses, so a client can work out
    // how far its own clock is off.
    Q_UNUSED(context)
    return reply(200, XmlType,
                 XmlReply("StatusResponse", XmlNamespaces::Service)
                     .text("CurrentDate", isoUtc(serviceNow()))
                     .text("Status", QStringLiteral("OK"))
                     .finish());
}

HttpResponse CloudService::bucketCreate(Context &context, const QString &routeName)
{
    // The name arrives twice: in lower case in the route, and as the client writes it in the body.
    // The route "project-17" fits the BucketName "Project-17".
    const XmlBody &body = context.body;
    const QString name = body.text(QStringLiteral("BucketName"));
    if (routeName != routeName.toLower() || name.toLower() != routeName) {
        context.record.note =
            QStringLiteral("bucket route \"%1\" must be the lower-case form of \"%2\"").arg(routeName, name);
        return reply(400, XmlType, QByteArray());
    }
    // Creating a bucket again succeeds and leaves its objects alone; the reply then carries the
    // name and date of the first creation. The map key is the lower-case name, while Bucket keeps
    // the spelling from the body.
    if (!m_buckets.contains(routeName)) {
        m_buckets.insert(routeName, Bucket{name, serviceNow(), {}});
        context.record.note = QStringLiteral("bucket %1 created").arg(name);
    } else {
        context.record.note = QStringLiteral("bucket %1 exists already").arg(name);
    }
    const Bucket &bucket = m_buckets[routeName];
    return reply(200, XmlType,
                 XmlReply("BucketResponse", XmlNamespaces::Service)
                     .text("CreationDate", isoUtc(bucket.created))
                     .text("Name", bucket.name)
                     .finish());
}

HttpResponse CloudService::bucketGet(Context &context, const QString &routeName)
{
    // m_buckets is keyed in lower case. A route in another case is refused with 400, so that it is
    // not mistaken for a bucket that does not exist.
    if (routeName != routeName.toLower()) {
        context.record.note = QStringLiteral("bucket route \"%1\" is not lower case").arg(routeName);
        return reply(400, XmlType, QByteArray());
    }
    XmlReply out("BucketResponse", XmlNamespaces::Service);
    const auto found = m_buckets.constFind(routeName);
    if (found != m_buckets.constEnd()) {
        // Only an existing bucket has a Name; a missing one is still a success.
        out.text("CreationDate", isoUtc(found->created)).text("Name", found->name);
        context.record.note = QStringLiteral("bucket %1 exists").arg(found->name);
    } else {
        context.record.note = QStringLiteral("bucket %1 does not exist").arg(routeName);
    }
    return reply(200, XmlType, out.finish());
}

HttpResponse CloudService::listFiles(Context &context)
{
    // Lists the objects that match the prefixes, with a record for each folder above them,
    // followed by the configured hostile keys.
    const XmlBody &body = context.body;
    const QString bucketName = body.text(QStringLiteral("BucketName"));
    const auto found = m_buckets.constFind(bucketName.toLower());
    if (found == m_buckets.constEnd()) {
        context.record.note = QStringLiteral("no bucket %1").arg(bucketName);
        return reply(404, XmlType, QByteArray());
    }
    const XmlBody::Element *prefixElement = body.element(QStringLiteral("Prefixes"));
    const QStringList prefixes = prefixElement ? prefixElement->items : QStringList();
    // A key is wanted if it starts with one of the prefixes; a request without prefixes gets
    // everything.
    auto wanted = [&prefixes](const QString &key) {
        if (prefixes.isEmpty())
            return true;
        for (const QString &prefix : prefixes) {
            if (key.startsWith(prefix))
                return true;
        }
        return false;
    };

    struct Entry
    {
        QString key;
        qint64 size;
        QDateTime modified;
        bool directory;
    };
    QList<Entry> entries;
    QSet<QString> directories;
    for (auto it = found->objects.begin(); it != found->objects.end(); ++it) {
        if (!wanted(it.key()))
            continue;
        // Folder records for every level above the object, as a folder listing shows them.
        int slash = it.key().indexOf(QLatin1Char('/'));
        // Moves from slash to slash: "Video/a/b.mp4" yields the folders "Video/" and "Video/a/". A
        // key that begins with a slash yields none, because the first position is 0.
        while (slash > 0) {
            const QString folder = it.key().left(slash + 1);
            // The set keeps a folder from being listed once per object in it. Folders have to
            // match the prefixes as well: for the prefix "Video/a/" the parent "Video/" is left
            // out.
            if (!directories.contains(folder) && wanted(folder)) {
                directories.insert(folder);
                // A folder is not stored anywhere, so it is shown with size 0 and the creation
                // time of the bucket.
                entries.append({folder, 0, found->created, true});
            }
            slash = it.key().indexOf(QLatin1Char('/'), slash + 1);
        }
        entries.append({it.key(), it->size, it->modified, false});
    }
    // Added whatever prefixes were asked for. The size is that of HostileListingContent, the bytes
    // webdavDownload returns for these keys, so listing and download agree.
    for (const QString &key : m_config.hostileListingKeys)
        entries.append({key, HostileListingContent.size(), serviceNow(), false});

    XmlReply out("FileListFromLocationsResponse", XmlNamespaces::Service);
    // Counts folder records and hostile keys along with the objects.
    out.text("Count", QString::number(entries.size())).start("Objects");
    for (const Entry &entry : entries) {
        QString fileName = entry.key;
        // Without the final slash "Video/" gives the file name "Video"; Key keeps the slash.
        if (fileName.endsWith(QLatin1Char('/')))
            fileName.chop(1);
        out.start("ObjectModel")
            .text("FileName", lastSegment(fileName))
            .text("Key", entry.key)
            .text("ModifiedDate", isoUtc(entry.modified))
            .text("Size", QString::number(entry.size))
            .text("Type", entry.directory ? QStringLiteral("Directory") : QStringLiteral("File"))
            .end();
    }
    out.end();
    context.record.note = QStringLiteral("%1 entries").arg(entries.size());
    return reply(200, XmlType, out.finish());
}

HttpResponse CloudService::putFile(Context &context)
{
    // Stores a file sent in a single request. The bucket has to exist already, since an upload
    // does not create it.
    const XmlBody &body = context.body;
    const QString bucket = body.text(QStringLiteral("BucketName")).toLower();
    const QString key = body.text(QStringLiteral("OutputFilePath"));
    if (!m_buckets.contains(bucket)) {
        context.record.note = QStringLiteral("no bucket %1").arg(bucket);
        return reply(404, XmlType, QByteArray());
    }
    if (key.isEmpty()) {
        context.record.note = QStringLiteral("empty OutputFilePath");
        return reply(400, XmlType, QByteArray());
    }
    const XmlBody::Element *content = body.element(QStringLiteral("InputFileArray"));
    // The decoded bytes lie in a temporary file that would be deleted together with the body.
    // Auto-removal is switched off so that the file can live on as the stored object, and it is
    // closed because it is handed over by name.
    content->decoded->setAutoRemove(false);
    content->decoded->close();
    if (!storeObjectLocked(bucket, key, content->decoded->fileName(), content->decodedSize))
        return reply(500, XmlType, QByteArray());
    context.record.note = QStringLiteral("stored %1/%2, %3 bytes").arg(bucket, key).arg(content->decodedSize);
    return reply(200, XmlType,
                 XmlReply("PutFileResponse", XmlNamespaces::Service)
                     .text("Key", key)
                     .text("Size", QString::number(content->decodedSize))
                     .finish());
}

HttpResponse CloudService::multipartInit(Context &context)
{
    // Opens a multipart upload and remembers its target. The bucket itself stays unchanged until
    // multipartComplete.
    const XmlBody &body = context.body;
    const QString bucket = body.text(QStringLiteral("BucketName")).toLower();
    const QString key = body.text(QStringLiteral("OutputFilePath"));
    if (!m_buckets.contains(bucket) || key.isEmpty()) {
        // If the key is empty and the bucket is missing too, the empty key decides both note and
        // status, 400.
        context.record.note =
            key.isEmpty() ? QStringLiteral("empty OutputFilePath") : QStringLiteral("no bucket %1").arg(bucket);
        return reply(key.isEmpty() ? 400 : 404, XmlType, QByteArray());
    }
    // Each call gets an id of its own, so two uploads to the same key do not mix their parts.
    const QString uploadId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    MultipartUpload upload;
    upload.bucket = bucket;
    upload.key = key;
    m_multipart.insert(uploadId, upload);
    context.record.note = QStringLiteral("multipart %1 for %2/%3").arg(uploadId, bucket, key);
    return reply(200, XmlType,
                 XmlReply("InitMultipartUploadResponse", XmlNamespaces::Service)
                     .text("BucketName", m_buckets.value(bucket).name)
                     .text("Key", key)
                     .text("MultipartUploadId", uploadId)
                     .finish());
}

HttpResponse CloudService::multipartUpload(Context &context)
{
    // Stores one part as a file of its own. Parts may come in any order and may be sent again
    // while the upload is open.
    const XmlBody &body = context.body;
    const QString uploadId = body.text(QStringLiteral("MultipartUploadId"));
    bool numeric = false;
    const int partNumber = body.text(QStringLiteral("PartNumber")).toInt(&numeric);
    auto found = m_multipart.find(uploadId);
    // Once completed or aborted, an upload takes no more parts and is reported like an unknown id.
    if (found == m_multipart.end() || found->state != MultipartUpload::State::Open) {
        context.record.note = QStringLiteral("no open multipart upload %1").arg(uploadId);
        return reply(404, XmlType, QByteArray());
    }
    // Numbers from 1 to 10000 are accepted, both ends included.
    if (!numeric || partNumber < 1 || partNumber > 10000) {
        context.record.note = QStringLiteral("bad PartNumber");
        return reply(400, XmlType, QByteArray());
    }
    const XmlBody::Element *content = body.element(QStringLiteral("InputFilePartArray"));
    // The file has to outlive the body here too, as in putFile.
    content->decoded->setAutoRemove(false);
    content->decoded->close();
    // The upload id and the part number make the name: part 3 is stored as parts/, the id and
    // "-3", so uploads cannot overwrite each other's parts.
    const QString partFile = QStringLiteral("%1/parts/%2-%3").arg(m_dataDir, uploadId).arg(partNumber);
    // QFile::rename does not overwrite, so without this a part sent a second time would fail.
    QFile::remove(partFile);
    if (!QFile::rename(content->decoded->fileName(), partFile)) {
        // With auto-removal off nothing else deletes the temporary file, so it is removed by hand.
        QFile::remove(content->decoded->fileName());
        return reply(500, XmlType, QByteArray());
    }
    // Replaces the entry of an earlier part with the same number, so its old size is not kept.
    found->parts.insert(partNumber, StoredObject{partFile, content->decodedSize, serviceNow()});
    context.record.note =
        QStringLiteral("part %1 of %2, %3 bytes").arg(partNumber).arg(uploadId).arg(content->decodedSize);
    return reply(200, XmlType,
                 XmlReply("PutMultipartUploadResponse", XmlNamespaces::Service)
                     .text("PartNumber", QString::number(partNumber))
                     .text("Size", QString::number(content->decodedSize))
                     .finish());
}

HttpResponse CloudService::multipartComplete(Context &context)
{
    // Joins the parts into one file and stores it under the key given to multipartInit.
    const XmlBody &body = context.body;
    const QString uploadId = body.text(QStringLiteral("MultipartUploadId"));
    auto found = m_multipart.find(uploadId);
    // Completed uploads pass this test on purpose and are answered again further down.
    if (found == m_multipart.end() || found->state == MultipartUpload::State::Aborted) {
        context.record.note = QStringLiteral("no multipart upload %1").arg(uploadId);
        return reply(404, XmlType, QByteArray());
    }
    // Reads found at the time of the call, so completedSize has to be set before it is used.
    auto completeReply = [&]() {
        return reply(200, XmlType,
                     XmlReply("CompleteMultipartUploadResponse", XmlNamespaces::Service)
                         .text("Key", found->key)
                         .text("Size", QString::number(found->completedSize))
                         .finish());
    };
    // A client that lost the first reply can ask again and gets the same key and size. Nothing is
    // assembled a second time, and the part files are gone by then.
    if (found->state == MultipartUpload::State::Completed) {
        context.record.note = QStringLiteral("multipart %1 was completed before").arg(uploadId);
        return completeReply();
    }
    // Checked again because multipartInit looked at the bucket in an earlier request.
    if (!m_buckets.contains(found->bucket)) {
        context.record.note = QStringLiteral("bucket %1 is gone").arg(found->bucket);
        return reply(404, XmlType, QByteArray());
    }
    // Parts in part-number order, whatever order they came in.
    const QString assembled = newDataFile(QStringLiteral("tmp"));
    QFile out(assembled);
    if (!out.open(QIODevice::WriteOnly))
        return reply(500, XmlType, QByteArray());
    qint64 total = 0;
    for (auto part = found->parts.begin(); part != found->parts.end(); ++part) {
        QFile in(part->file);
        if (!in.open(QIODevice::ReadOnly))
            return reply(500, XmlType, QByteArray());
        // Copies at most 1 MiB at a time, so memory use does not grow with the size of a part. A
        // write that takes fewer bytes than given counts as failed.
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            if (out.write(chunk) != chunk.size())
                return reply(500, XmlType, QByteArray());
            total += chunk.size();
        }
        in.close();
        QFile::remove(part->file);
    }
    // Closing flushes what is still buffered; the file is then handed on by name and has to be
    // complete on disk.
    out.close();
    if (!storeObjectLocked(found->bucket, found->key, assembled, total))
        return reply(500, XmlType, QByteArray());
    context.record.note = QStringLiteral("multipart %1 assembled from %2 parts into %3/%4, %5 bytes")
                              .arg(uploadId)
                              .arg(found->parts.size())
                              .arg(found->bucket, found->key)
                              .arg(total);
    // Set only after the object is stored. From here on multipartUpload and multipartAbort answer
    // 404 for this id.
    found->state = MultipartUpload::State::Completed;
    found->completedSize = total;
    return completeReply();
}

HttpResponse CloudService::multipartAbort(Context &context)
{
    // Drops the parts of an upload. Aborting twice succeeds, with nothing left to delete the
    // second time, but a completed upload gets 404, because its object stays.
    const XmlBody &body = context.body;
    const QString uploadId = body.text(QStringLiteral("MultipartUploadId"));
    auto found = m_multipart.find(uploadId);
    if (found == m_multipart.end() || found->state == MultipartUpload::State::Completed) {
        context.record.note = QStringLiteral("no open multipart upload %1").arg(uploadId);
        return reply(404, XmlType, QByteArray());
    }
    for (const StoredObject &part : found->parts)
        QFile::remove(part.file);
    // The entry itself remains, marked as aborted, so that later parts or a completion for this id
    // are refused.
    found->parts.clear();
    found->state = MultipartUpload::State::Aborted;
    context.record.note = QStringLiteral("multipart %1 aborted").arg(uploadId);
    return reply(
        200, XmlType,
        XmlReply("AbortMultipartUploadResponse", XmlNamespaces::Service).text("MultipartUploadId", uploadId).finish());
}

HttpResponse CloudService::transcoding(Context &context)
{
    // Notes a transcoding job and answers at once with a new id; no media is converted here. The
    // source object has to exist, with its key matched exactly and its bucket in any case.
    const XmlBody &body = context.body;
    const QString bucket = body.text(QStringLiteral("BucketName"));
    const QString key = body.text(QStringLiteral("FileKey"));
    const auto found = m_buckets.constFind(bucket.toLower());
    if (found == m_buckets.constEnd() || !found->objects.contains(key)) {
        context.record.note = QStringLiteral("no object %1/%2 to transcode").arg(bucket, key);
        return reply(404, XmlType, QByteArray());
    }
    const QString jobId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_transcodingJobs.append(
        QJsonObject{{QStringLiteral("jobId"), jobId},
                    {QStringLiteral("bucket"), bucket},
                    {QStringLiteral("fileKey"), key},
                    {QStringLiteral("outputKey"), body.text(QStringLiteral("OutputKeyWithoutExtension"))}});
    context.record.note =
        QStringLiteral("transcoding %1 to %2").arg(key, body.text(QStringLiteral("OutputKeyWithoutExtension")));
    return reply(200, XmlType,
                 XmlReply("PutJobForEachPresetResponse", XmlNamespaces::Service).text("JobId", jobId).finish());
}

HttpResponse CloudService::webdavDownload(Context &context, const QString &rest)
{
    // Splits at the first slash: "Project-17/Video/a.mp4" is the key "Video/a.mp4" in the bucket
    // "Project-17". Without a slash left(-1) returns the whole text as the bucket name, and the
    // key is empty.
    const int slash = rest.indexOf(QLatin1Char('/'));
    const QString bucketName = rest.left(slash);
    const QString key = slash < 0 ? QString() : rest.mid(slash + 1);
    const auto found = m_buckets.constFind(bucketName.toLower());
    // Stored objects come first, so a real object is served even if a hostile key has the same
    // name.
    if (found != m_buckets.constEnd() && found->objects.contains(key)) {
        const StoredObject object = found->objects.value(key);
        context.record.note = QStringLiteral("%1/%2, %3 bytes").arg(bucketName, key).arg(object.size);
        return fileReply(object.file, object.size, "application/octet-stream");
    }
    // The bucket plays no part here: a hostile key is answered even under a bucket name that does
    // not exist.
    if (m_config.hostileListingKeys.contains(key)) {
        context.record.note = QStringLiteral("hostile key %1").arg(key);
        return reply(200, "application/octet-stream", HostileListingContent);
    }
    context.record.note = QStringLiteral("no object %1/%2").arg(bucketName, key);
    return reply(404, TextType, "No such object.\n");
}

} // namespace Simulators
} // namespace Gv
