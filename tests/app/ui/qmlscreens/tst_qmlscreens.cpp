// Runs the QML test cases of qml/ against the shell's QML modules from the resource library.

#include "helpers/qmlhelpertypes.h"
#include "translator.h"
#include "uiqmlresources.h"

#include <QtQuickTest>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QStringList>

// Collects the errors the QML engine reports (binding, type and reference errors) so that each
// test case can fail on them.
class QmlWarningRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    int count() const { return m_messages.size(); }
    QString text() const { return m_messages.join(QLatin1Char('\n')); }

    Q_INVOKABLE void clear()
    {
        m_messages.clear();
        emit changed();
    }

public slots:
    void record(const QList<QQmlError> &errors)
    {
        for (const QQmlError &error : errors)
            m_messages.append(error.toString());
        emit changed();
    }

signals:
    void changed();

private:
    QStringList m_messages;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        gvInitUiQmlResources();
        registerQmlHelperTypes();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QString::fromLatin1(gvUiQmlImportPath()));
        engine->addImportPath(QStringLiteral(":/"));
        engine->rootContext()->setContextProperty(QStringLiteral("translationEngine"), &m_translator);
        engine->rootContext()->setContextProperty(QStringLiteral("qmlWarnings"), &m_recorder);
        connect(engine, &QQmlEngine::warnings, &m_recorder, &QmlWarningRecorder::record);
    }

private:
    Quelto::Translation::CTranslator m_translator;
    QmlWarningRecorder m_recorder;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qmlscreens, Setup)

#include "tst_qmlscreens.moc"
