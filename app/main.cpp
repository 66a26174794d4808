#include "application.h"

int main(int argc, char *argv[])
{
    CApplication application(argc, argv);
    return CApplication::exec();
}
