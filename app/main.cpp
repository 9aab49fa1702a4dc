// baseinfo-host: the reference host of the basic-information plug-in.
#include <iostream>
#include <string>
#include <vector>

#include "app/HostCommands.h"

int main(int argc, char** argv) {
    return RunHost(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
