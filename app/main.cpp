// baseinfo-host: the reference host of the basic-information plug-in.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/HostCommands.h"
#include "host/AtomicFile.h"

int main(int argc, char** argv) {
    // A write past the file-size limit or into a closed pipe fails with EFBIG or EPIPE and is
    // told as an error, instead of the signal ending the program without a word.
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    int code = RunHost(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    std::cout.flush();
    if (std::cout.fail()) {
        // The failed write's errno may be gone by now; the file itself tells a lack of room.
        int error = errno;
        if (!IsNoRoomErrno(error) && NoRoomErrno(STDOUT_FILENO)) error = NoRoomErrno(STDOUT_FILENO);
        std::cerr << "baseinfo-host: cannot write the standard output: " << std::strerror(error)
                  << "\n";
        if (code == HostExit::Ok)
            code = IsNoRoomErrno(error) ? HostExit::NoSpace : HostExit::Output;
    }
    return code;
}
