#pragma once

#include <QString>

#include <functional>

namespace Gv {
namespace OpenGL {

// Whether Qt Quick may keep its default (OpenGL) scene graph or must render in software.
enum class SceneGraphChoice {
    KeepDefault,
    UseSoftware
};

// Makes an OpenGL context current for the probe. Returns false with a failure text when it cannot;
// the returned release function (may be empty) undoes whatever was acquired, on every path.
struct ContextResult
{
    bool current = false;
    QString failureText;
    std::function<void()> release;
};
using ContextFactory = std::function<ContextResult()>;

// The OpenGL library of this platform, loaded by name.
QString defaultLibraryName();

// A context on an offscreen surface through Qt's platform integration. Needs a QGuiApplication.
ContextResult createQtContext();

// Loads the OpenGL library by name and decides the scene graph (all log lines category "StartUp"):
// - library missing: software, no log line;
// - glGetString missing: logged as a failed probe, default kept (the library is not a GL library);
// - no context can be made current: logged as a failed probe, software (the default scene graph
//   would abort without a context);
// - "glCreateShader" missing: software; present: default.
SceneGraphChoice probeOpenGL(const QString &libraryName, const ContextFactory &makeContext);

// Runs the probe with the platform's library and Qt's context and selects the software scene graph
// when the probe asks for it. Must run before the first QQuickWindow exists.
SceneGraphChoice setupSoftwareRendering(const QString &libraryName = defaultLibraryName(),
                                        const ContextFactory &makeContext = createQtContext);

} // namespace OpenGL
} // namespace Gv
