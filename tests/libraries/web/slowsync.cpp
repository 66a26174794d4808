#include "slowsync.h"

#include <atomic>
#include <dlfcn.h>
#include <unistd.h>

namespace {

std::atomic<int> s_delayMs{0};
std::atomic<int> s_started{0};

template<typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void wait()
{
    ++s_started;
    const int delay = s_delayMs.load();
    if (delay > 0)
        ::usleep(useconds_t(delay) * 1000);
}

} // namespace

namespace GvTest {

void setSyncDelayMs(int delayMs)
{
    s_delayMs.store(delayMs);
}

int syncsStarted()
{
    return s_started.load();
}

} // namespace GvTest

extern "C" int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    wait();
    return real(fd);
}

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    wait();
    return real(fd);
}
