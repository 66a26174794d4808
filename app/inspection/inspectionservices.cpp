/*
 * Keeps one process-wide copy of the service pointers, all null until setCurrent() replaces it.
 */
#include "inspectionservices.h"

namespace {
CInspectionServices g_services;
}

const CInspectionServices &CInspectionServices::current()
{
    return g_services;
}

void CInspectionServices::setCurrent(const CInspectionServices &services)
{
    g_services = services;
}
