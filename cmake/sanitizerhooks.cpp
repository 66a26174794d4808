// Linked into every program of a sanitizer build, so that LeakSanitizer's report at exit holds only
// leaks, each with a stack that tells whose it is.

#include <sanitizer/lsan_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>

// From the sanitizers' allocator interface, whose header GCC does not install.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *, std::size_t),
                                                         void (*freeHook)(const volatile void *));

// Libraries a test loads at run time stay mapped until the process ends. The leak check scans the
// memory of the modules still loaded; a driver unloaded earlier (Mesa's DRI driver is, when the X
// display closes) takes its globals with it, and what they still pointed at would be reported as
// leaked, with a stack ending in "<unknown module>" that cannot be told from a real leak. The
// executable's own dlclose comes first in the symbol lookup, before the C library's and the
// sanitizer's, so every library's calls land here.
extern "C" int dlclose(void *)
{
    return 0;
}

// GCC 12's runtime takes a dynamic TLS block whose start lies at a certain offset in its page for one
// with the header of a glibc older than 2.25, and reads the two words before it as the block's address
// and size. Where a malloc'd block happens to sit there, the leak check's thread tracer follows garbage
// and the process ends in "Tracer caught signal 11" after a passing run. Without that interception the
// leak check still scans every thread's stack and static TLS.
extern "C" const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

extern "C" const char *__lsan_default_options()
{
    return "intercept_tls_get_addr=0";
}

namespace {

// GLib's quark table grows in steps of 2048 entries and, so that lookups need no lock, drops the
// table it replaces without freeing it (a comment in gquark.c says so). A process that interns
// more than 2048 names, as GStreamer's registry does, leaves such tables behind. Their stacks stop
// at g_malloc (GLib keeps no frame pointers), so no suppression could single them out; instead
// every live block of a multiple of the step is noted, and at exit those that hold GLib's first
// quark in slot 1 are told to the leak checker as GLib's.
constexpr std::size_t kQuarkStepBytes = 2048 * sizeof(char *);
constexpr int kSlots = 64;
std::atomic<const volatile void *> g_quarkTableCandidates[kSlots];

void noteAllocation(const volatile void *pointer, std::size_t size)
{
    if (size == 0 || size % kQuarkStepBytes != 0)
        return;
    for (auto &slot : g_quarkTableCandidates) {
        const volatile void *empty = nullptr;
        if (slot.compare_exchange_strong(empty, pointer))
            return;
    }
}

void noteRelease(const volatile void *pointer)
{
    for (auto &slot : g_quarkTableCandidates) {
        if (slot.load(std::memory_order_relaxed) != pointer)
            continue;
        const volatile void *expected = pointer;
        slot.compare_exchange_strong(expected, nullptr);
        return;
    }
}

void ignoreReplacedQuarkTables()
{
    using QuarkToString = const char *(*)(unsigned);
    const auto quarkToString = reinterpret_cast<QuarkToString>(dlsym(RTLD_DEFAULT, "g_quark_to_string"));
    const char *firstQuark = quarkToString ? quarkToString(1) : nullptr;
    if (!firstQuark)
        return;
    for (auto &slot : g_quarkTableCandidates) {
        const auto *table = static_cast<const char *const *>(const_cast<const void *>(slot.load()));
        if (table && table[1] == firstQuark)
            __lsan_ignore_object(table);
    }
}

// Runs before any library's initialisation (GLib allocates its first table then); the exit
// handler registered here runs before the leak check, which the sanitizer registered earlier.
void installHooks(int, char **, char **)
{
    __sanitizer_install_malloc_and_free_hooks(&noteAllocation, &noteRelease);
}

__attribute__((section(".preinit_array"), used)) void (*const g_installHooks)(int, char **, char **) = &installHooks;

struct ExitHandler
{
    ExitHandler() { std::atexit(&ignoreReplacedQuarkTables); }
} g_exitHandler;

} // namespace
