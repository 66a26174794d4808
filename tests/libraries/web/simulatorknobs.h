#pragma once

#include "cloudsimulator.h"

#include <QDebug>
#include <QJsonObject>

namespace GvTest {

// Applies a patch of the cloud simulator's knobs; a refused one is reported with its reason.
inline bool applyKnobs(Gv::Simulators::CloudSimulator &sim, const QJsonObject &patch)
{
    QString error;
    const bool applied = sim.setConfig(patch, &error);
    if (!applied)
        qWarning() << "knobs refused:" << error;
    return applied;
}

// One route's fault knob; an empty fault clears it.
inline bool routeFault(Gv::Simulators::CloudSimulator &sim, const QString &route, const QJsonObject &fault)
{
    return applyKnobs(sim, {{QStringLiteral("routes"), QJsonObject{{route, fault}}}});
}

} // namespace GvTest
