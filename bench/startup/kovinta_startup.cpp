// Kovinta started exactly as main() starts it, ended once its window is up and idle.
#include "app/application.h"
#include "idle_probe.h"

int main(int argc, char** argv)
{
    return runKovinta(argc, argv, reportIdleAndQuit);
}
