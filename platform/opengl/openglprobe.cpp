/*
 * Decides at start-up whether the scene graph can use OpenGL, by trying it: load the library, make
 * a context current, then look for a shader function. Each step returns early with a choice when
 * it fails, and setupSoftwareRendering() acts only on the software choice. A context factory hands
 * over its result together with a release function, which a guard runs when the probe ends,
 * whatever the outcome.
 */
#include "openglprobe.h"

#include "logger.h"

#include <QLibrary>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <memory>

using Quelto::Logging::CLogger;

namespace Gv {
namespace OpenGL {

namespace {

const QString kCategory = QStringLiteral("StartUp");
constexpr unsigned int kGlVersion = 0x1F02;

using GlGetStringFunction = const unsigned char *(*)(unsigned int);

// The text has no placeholder to fill, so the logger appends it after "setupSoftwareRendering".
void logProbeFailure(const QString &text)
{
    CLogger::logMessage(CLogger::LogLevelError, kCategory, QStringLiteral("setupSoftwareRendering"), {text});
}

// Runs the release function on every way out of the probe.
class ReleaseGuard
{
public:
    explicit ReleaseGuard(std::function<void()> release)
        : m_release(std::move(release))
    {
    }
    ~ReleaseGuard()
    {
        // Calling an empty std::function throws, and a throw from a destructor ends the process.
        if (m_release)
            m_release();
    }
    ReleaseGuard(const ReleaseGuard &) = delete;
    ReleaseGuard &operator=(const ReleaseGuard &) = delete;

private:
    std::function<void()> m_release;
};

} // namespace

QString defaultLibraryName()
{
    return QStringLiteral("libGL.so.1");
}

ContextResult createQtContext()
{
    ContextResult result;
    auto surface = std::make_shared<QOffscreenSurface>();
    auto context = std::make_shared<QOpenGLContext>();
    // Set before the first step that can fail, so that each return carries it. The captured shared
    // pointers keep surface and context alive after this function returns.
    result.release = [surface, context]() {
        // Leaves any other context that has since become current alone.
        if (QOpenGLContext::currentContext() == context.get())
            context->doneCurrent();
        surface->destroy();
    };
    surface->create();
    if (!surface->isValid()) {
        result.failureText = QStringLiteral("Cannot create window");
        return result;
    }
    if (!context->create()) {
        result.failureText = QStringLiteral("Cannot create context");
        return result;
    }
    if (!context->makeCurrent(surface.get())) {
        result.failureText = QStringLiteral("Cannot set current context as OpenGL rendering context");
        return result;
    }
    result.current = true;
    return result;
}

SceneGraphChoice probeOpenGL(const QString &libraryName, const ContextFactory &makeContext)
{
    QLibrary library(libraryName);
    if (!library.load())
        return SceneGraphChoice::UseSoftware;
    // The library stays loaded for the process: Qt's own OpenGL use shares it.
    CLogger::logMessage(CLogger::LogLevelInformation, kCategory, QStringLiteral("OpenGL Library loaded successfuly"), {});

    if (!library.resolve("glGetString")) {
        logProbeFailure(QStringLiteral("Cannot get glGetString function address pointer"));
        return SceneGraphChoice::KeepDefault;
    }

    // A null factory counts as one that failed.
    ContextResult context = makeContext ? makeContext() : ContextResult{false, QStringLiteral("Cannot create context"), {}};
    // Takes over the release before current is tested, so that whatever a failed attempt acquired
    // is released too.
    ReleaseGuard release(std::move(context.release));
    if (!context.current) {
        logProbeFailure(context.failureText);
        return SceneGraphChoice::UseSoftware;
    }

    auto glGetString = reinterpret_cast<GlGetStringFunction>(library.resolve("glGetString"));
    // Not decisive: the version is only logged, and the choice rests on glCreateShader below.
    if (!glGetString) {
        CLogger::logMessage(CLogger::LogLevelWarning, kCategory, QStringLiteral("OpenGL 1.x entry points not found"), {});
    } else if (const unsigned char *version = glGetString(kGlVersion)) {
        CLogger::logMessage(CLogger::LogLevelInformation, kCategory, QStringLiteral("Basic wglCreateContext gives version: %1"),
                            {QString::fromLatin1(reinterpret_cast<const char *>(version))});
    }

    // Looks at what the library exports, not at the version the context reported.
    if (library.resolve("glCreateShader")) {
        CLogger::logMessage(CLogger::LogLevelInformation, kCategory, QStringLiteral("OpenGL 2.0 entry points available"), {});
        return SceneGraphChoice::KeepDefault;
    }
    return SceneGraphChoice::UseSoftware;
}

SceneGraphChoice setupSoftwareRendering(const QString &libraryName, const ContextFactory &makeContext)
{
    const SceneGraphChoice choice = probeOpenGL(libraryName, makeContext);
    if (choice == SceneGraphChoice::UseSoftware)
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    return choice;
}

} // namespace OpenGL
} // namespace Gv
