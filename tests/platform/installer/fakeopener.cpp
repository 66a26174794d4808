// Stands in for xdg-open: writes its process id and arguments, one per line, to $GV_FAKE_OPENER_RECORD,
// then does what $GV_FAKE_OPENER_MODE says: "ok" exits 0, "refuse" exits 4, "linger" stays for 60 s
// (the installer in the opener's foreground) and exits 0, "exit:N" exits N.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

int main(int argc, char *argv[])
{
    const char *record = std::getenv("GV_FAKE_OPENER_RECORD");
    if (record) {
        if (FILE *file = std::fopen(record, "w")) {
            std::fprintf(file, "%ld\n", static_cast<long>(::getpid()));
            for (int i = 1; i < argc; ++i)
                std::fprintf(file, "%s\n", argv[i]);
            std::fclose(file);
        }
    }
    const char *mode = std::getenv("GV_FAKE_OPENER_MODE");
    if (mode && std::strcmp(mode, "refuse") == 0)
        return 4;
    if (mode && std::strncmp(mode, "exit:", 5) == 0)
        return std::atoi(mode + 5);
    if (mode && std::strcmp(mode, "linger") == 0)
        std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}
