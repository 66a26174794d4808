#include "services/serviceregistry.h"

namespace {
// Read and written on the GUI thread only, like the services it points to.
CServiceRegistry s_current;
} // namespace

const CServiceRegistry &CServiceRegistry::current()
{
    return s_current;
}

void CServiceRegistry::install(const CServiceRegistry &services)
{
    s_current = services;
}
