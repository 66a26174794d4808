#pragma once

class QQmlContext;
class CRemoteMediaQmlNamespaceObject;
class CSystemQmlNamespaceObject;
class CLiveVideoQmlNamespaceObject;
class CQmlMathHelper;

// The inspection screens' resources ("qrc:///inspection/ui/qml/") and their controller types in
// the "ScreenControllers" module. Both are safe to call more than once.
void gvInitInspectionQmlResources();
void registerInspectionQmlTypes();

// The "remoteMedia", "system", "liveVideo" and "mathHelper" context properties, created once the systems
// library is initialised and kept until this object goes.
class CInspectionQmlObjects
{
public:
    CInspectionQmlObjects();
    ~CInspectionQmlObjects();
    CInspectionQmlObjects(const CInspectionQmlObjects &) = delete;
    CInspectionQmlObjects &operator=(const CInspectionQmlObjects &) = delete;

    void publish(QQmlContext *context) const;

    CRemoteMediaQmlNamespaceObject *remoteMedia() const { return m_remoteMedia; }
    CSystemQmlNamespaceObject *system() const { return m_system; }
    CLiveVideoQmlNamespaceObject *liveVideo() const { return m_liveVideo; }
    CQmlMathHelper *mathHelper() const { return m_mathHelper; }

private:
    CRemoteMediaQmlNamespaceObject *m_remoteMedia;
    CSystemQmlNamespaceObject *m_system;
    CLiveVideoQmlNamespaceObject *m_liveVideo;
    CQmlMathHelper *m_mathHelper;
};
