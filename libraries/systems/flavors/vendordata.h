#pragma once

#include "rynsystems_global.h"

#include <QObject>
#include <QString>

namespace Ryn {
namespace Flavors {

// The vendor under whose name the application runs, read from "config.ini" in the current
// working folder. It changes only display names and the logo.
class RYNSYSTEMS_EXPORT VendorData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ResellerName vendor READ vendor NOTIFY vendorChanged)
    Q_PROPERTY(QString displayedName READ displayedName NOTIFY displayedNameChanged)
    Q_PROPERTY(QString logoFromAssets READ logoFromAssets NOTIFY logoFromAssetsChanged)
    Q_PROPERTY(QString PEERSCOPE_DISPLAY_NAME READ PEERSCOPE_DISPLAY_NAME NOTIFY PEERSCOPE_DISPLAY_NAMEChanged)
    Q_PROPERTY(QString RILLCAM_DISPLAY_NAME READ RILLCAM_DISPLAY_NAME NOTIFY RILLCAM_DISPLAY_NAMEChanged)
    Q_PROPERTY(QString BURROWHELM_DISPLAY_NAME READ BURROWHELM_DISPLAY_NAME NOTIFY BURROWHELM_DISPLAY_NAMEChanged)
    Q_PROPERTY(QString KESTRO_DISPLAY_NAME READ KESTRO_DISPLAY_NAME NOTIFY KESTRO_DISPLAY_NAMEChanged)

public:
    enum ResellerName {
        Halvorstead = 0,
        Udal = 1,
        Lumenfax = 2,
        Kestro = 3,
        Unknown = 4
    };
    Q_ENUM(ResellerName)

    // A larger file is not a configuration file of ours and is not read.
    static constexpr qint64 MaximumConfigFileSize = 64 * 1024;

    // Reads the configuration at once.
    VendorData();
    ~VendorData() override;

    // Reads "config.ini" of the current working folder again.
    void load();

    ResellerName vendor() const { return m_vendor; }
    QString displayedName() const { return m_displayedName; }
    QString logoFromAssets() const { return m_logoFromAssets; }
    QString PEERSCOPE_DISPLAY_NAME() const { return m_peerscopeDisplayName; }
    QString RILLCAM_DISPLAY_NAME() const { return m_rillcamDisplayName; }
    QString BURROWHELM_DISPLAY_NAME() const { return m_burrowhelmDisplayName; }
    QString KESTRO_DISPLAY_NAME() const { return m_kestroDisplayName; }

    // The vendor of a reseller name; exact and case-sensitive, Unknown for any other name.
    static ResellerName resellerFromName(const QString &name);

signals:
    void vendorChanged();
    void displayedNameChanged();
    void logoFromAssetsChanged();
    void PEERSCOPE_DISPLAY_NAMEChanged();
    void RILLCAM_DISPLAY_NAMEChanged();
    void BURROWHELM_DISPLAY_NAMEChanged();
    void KESTRO_DISPLAY_NAMEChanged();

private:
    struct Values;
    static bool readConfigFile(const QString &path, Values *values, QString *rejection);
    void apply(const Values &values);

    QString m_displayedName;
    ResellerName m_vendor = Unknown;
    QString m_logoFromAssets;
    QString m_peerscopeDisplayName;
    QString m_rillcamDisplayName;
    QString m_burrowhelmDisplayName;
    QString m_kestroDisplayName;
};

} // namespace Flavors
} // namespace Ryn
