#pragma once

#include "frame/rynsystemslibrary.h"
#include "frame/rynsystemslibraryprivate.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

// Every test function runs against a freshly initialized library with no session.
class LibraryTestCase : public QObject
{
    Q_OBJECT

protected:
    static Ryn::CRynSystemsLibraryPrivate *library() { return Ryn::CRynSystemsLibraryPrivate::instance(); }

    static void startLibrary()
    {
        Ryn::CRynSystemsLibrary::initialize();
        // Whatever the construction queued is delivered before a test listens.
        QCoreApplication::processEvents();
    }

    static void stopLibrary()
    {
        library()->setSessionLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
        Ryn::CRynSystemsLibrary::finalize();
    }
};

// Spies on every signal an object declares beyond QObject's.
class AllSignalsSpy
{
public:
    explicit AllSignalsSpy(QObject *object)
    {
        const QMetaObject *meta = object->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            m_names.append(QString::fromLatin1(method.name()));
            m_spies.push_back(std::make_unique<QSignalSpy>(object, method));
        }
    }

    int total() const
    {
        int count = 0;
        for (const auto &spy : m_spies)
            count += spy->count();
        return count;
    }

    int count(const QString &name) const
    {
        const int index = m_names.indexOf(name);
        return index < 0 ? -1 : m_spies.at(size_t(index))->count();
    }

    // Names of the signals that fired, once each.
    QStringList fired() const
    {
        QStringList names;
        for (size_t i = 0; i < m_spies.size(); ++i) {
            if (m_spies.at(i)->count() > 0)
                names.append(m_names.at(int(i)));
        }
        return names;
    }

    QStringList names() const { return m_names; }

private:
    QStringList m_names;
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};
