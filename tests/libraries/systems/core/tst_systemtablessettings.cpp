// Access keys and stream credentials come from the installation's settings
// when present, with the systems' factory values as defaults.
#include "core/systemtables.h"
#include "testsupport.h"

#include <QSettings>
#include <QtTest>

using namespace Ryn;

class TestSystemTablesSettings : public QObject
{
    Q_OBJECT

private slots:
    void settingsReplaceDefaults()
    {
        GvTest::TemporaryHome home;
        {
            QSettings settings(QStringLiteral("Quelto"), QStringLiteral("Gullyvane"));
            settings.beginGroup(QStringLiteral("SystemAccess"));
            settings.setValue(QStringLiteral("PeerscopeWifiKey"), QStringLiteral("11112222"));
            settings.setValue(QStringLiteral("YQAStreamUser"), QStringLiteral("op@x"));
            settings.setValue(QStringLiteral("YQAStreamPassword"), QStringLiteral("p:w"));
        }
        QCOMPARE(defaultWifiKey(CommunicationTypes::SystemFamilyPeerscope), QStringLiteral("11112222"));
        QCOMPARE(defaultWifiKey(CommunicationTypes::SystemFamilyBurrowhelm), QStringLiteral("58206913"));
        QCOMPARE(streamUrl(CommunicationTypes::SystemTypeYQA), QStringLiteral("rtsp://op%40x:p%3Aw@192.168.16.1"));
    }
};

QTEST_GUILESS_MAIN(TestSystemTablesSettings)
#include "tst_systemtablessettings.moc"
