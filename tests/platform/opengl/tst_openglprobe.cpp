// The start-up OpenGL probe: every branch, with stand-in libraries and stand-in contexts.

#include "openglprobe.h"
#include "testsupport.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QtTest>

using namespace Gv::OpenGL;
using Quelto::Logging::CLogger;

// Lets the enum travel in a QVariant, which the data column and QFETCH need.
Q_DECLARE_METATYPE(SceneGraphChoice)

namespace {

int s_releases = 0;

ContextFactory contextThat(bool current, const QString &failure = QString())
{
    // Both values are captured by copy, since the factory is called after contextThat() has
    // returned. The release step is set even when the context is not current, so a failed context
    // step is counted too.
    return [current, failure]() {
        ContextResult result;
        result.current = current;
        result.failureText = failure;
        result.release = []() { ++s_releases; };
        return result;
    };
}

} // namespace

class tst_OpenGLProbe : public QObject
{
    Q_OBJECT

private slots:
    void branches_data();
    void branches();
    void failedProbeIsOneErrorLine();
    void qtContextOnThisMachineNeverThrows();
};

// The releases column also tells how far the probe got: 0 means it ended before asking for a
// context, 1 that the factory was called once.
void tst_OpenGLProbe::branches_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("contextCurrent");
    QTest::addColumn<SceneGraphChoice>("expected");
    QTest::addColumn<int>("releases");
    QTest::addColumn<QStringList>("messages");

    const QString loaded = QStringLiteral("OpenGL Library loaded successfuly");
    const QString version = QStringLiteral("Basic wglCreateContext gives version: 2.1 FakeGL");
    QTest::newRow("no library") << QStringLiteral("libgullyvane-no-such-gl.so.1") << true
                                << SceneGraphChoice::UseSoftware << 0 << QStringList{};
    // This library loads but has no glGetString, and the default is kept, unlike when no library
    // loads at all.
    QTest::newRow("library is not OpenGL")
        << QStringLiteral(NOT_GL_LIBRARY) << true << SceneGraphChoice::KeepDefault << 0
        << QStringList{loaded, QStringLiteral("setupSoftwareRendering Cannot get glGetString function address pointer")};
    // Uses the 2.0 library, so the context alone decides the result.
    QTest::newRow("no context") << QStringLiteral(FAKEGL2_PATH) << false << SceneGraphChoice::UseSoftware << 1
                                << QStringList{loaded, QStringLiteral("setupSoftwareRendering Cannot create context")};
    QTest::newRow("OpenGL 1.x only") << QStringLiteral(FAKEGL1_PATH) << true << SceneGraphChoice::UseSoftware << 1
                                     << QStringList{loaded, version};
    QTest::newRow("OpenGL 2.0") << QStringLiteral(FAKEGL2_PATH) << true << SceneGraphChoice::KeepDefault << 1
                                << QStringList{loaded, version, QStringLiteral("OpenGL 2.0 entry points available")};
}

void tst_OpenGLProbe::branches()
{
    QFETCH(QString, library);
    QFETCH(bool, contextCurrent);
    QFETCH(SceneGraphChoice, expected);
    QFETCH(int, releases);
    QFETCH(QStringList, messages);

    GvTest::LogCapture log;
    s_releases = 0;
    // The failure text is passed in every row but may show up in the log only where the context is
    // not current.
    QCOMPARE(probeOpenGL(library, contextThat(contextCurrent, QStringLiteral("Cannot create context"))), expected);
    // Whatever the context step acquired is released on every path.
    QCOMPARE(s_releases, releases);
    // Compares the whole list, so an extra, missing or reordered line fails as well.
    QCOMPARE(log.messages(), messages);
    for (const GvTest::LogCapture::Line &line : log.lines())
        QCOMPARE(line.category, QStringLiteral("StartUp"));
}

void tst_OpenGLProbe::failedProbeIsOneErrorLine()
{
    GvTest::LogCapture log;
    probeOpenGL(QStringLiteral(FAKEGL2_PATH), contextThat(false, QStringLiteral("Cannot set current context as OpenGL rendering context")));
    // The first line reports the loaded library, the second the failure text, which alone has the
    // error level.
    QCOMPARE(log.count(), 2);
    QCOMPARE(int(log.lines().at(1).level), int(CLogger::LogLevelError));
    QCOMPARE(log.lines().at(0).level, CLogger::LogLevelInformation);
}

// With the real library and Qt's context (offscreen here: usually no context) the probe gives an
// answer and leaves no context current.
void tst_OpenGLProbe::qtContextOnThisMachineNeverThrows()
{
    GvTest::LogCapture log;
    const SceneGraphChoice choice = probeOpenGL(defaultLibraryName(), createQtContext);
    QVERIFY(choice == SceneGraphChoice::KeepDefault || choice == SceneGraphChoice::UseSoftware);
    QVERIFY(!QOpenGLContext::currentContext());
}

// Qt's context needs a QGuiApplication, which the guiless main would not create.
QTEST_MAIN(tst_OpenGLProbe)
#include "tst_openglprobe.moc"
