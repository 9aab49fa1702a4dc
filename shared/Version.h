#pragma once
// The program's version, the CMake project's (project(... VERSION ...)): what every
// program's --version prints and the package carries.
const char* ProgramVersion();
