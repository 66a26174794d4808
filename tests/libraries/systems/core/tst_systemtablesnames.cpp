// The family table copies the display names once, when it is first used.
#include "core/systemtables.h"

#include <QtTest>

using namespace Ryn;

class TestSystemTablesNames : public QObject
{
    Q_OBJECT

private slots:
    void displayNamesAreCopiedOnFirstUse()
    {
        QString peerscope = QStringLiteral("Vendor Scope");
        setSystemFamilyDisplayNameSource([&peerscope] {
            SystemFamilyDisplayNames names;
            names.peerscope = peerscope;
            names.kestro = QStringLiteral("Vendor Kestro");
            return names;
        });
        QCOMPARE(connectionInfoFromNetworkName(QStringLiteral("Peerscope_SN00001")).displayName(),
                 QStringLiteral("Vendor Scope"));
        QCOMPARE(systemFamilyInfo(CommunicationTypes::SystemFamilyKestro)->displayName, QStringLiteral("Vendor Kestro"));
        QCOMPARE(systemFamilyInfo(CommunicationTypes::SystemFamilyRillcam)->displayName, QStringLiteral("RillCam"));

        peerscope = QStringLiteral("Changed Later");
        QCOMPARE(connectionInfoFromNetworkName(QStringLiteral("Peerscope_SN00001")).displayName(),
                 QStringLiteral("Vendor Scope"));
        setSystemFamilyDisplayNameSource(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestSystemTablesNames)
#include "tst_systemtablesnames.moc"
