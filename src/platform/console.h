// A command-line program's side of the system: its arguments as UTF-8 and
// standard streams that pass bytes as they are.
#pragma once

#include <string>
#include <vector>

namespace mimozabs {

// The program's arguments after the program name, as UTF-8. Linux hands
// them on as they came; Windows reads the wide command line (the narrow argv
// there is in the ANSI code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Standard output and standard error in binary mode: on Windows a text-mode
// stream would write every "\n" as "\r\n". Nothing to do on Linux.
void UseBinaryStandardStreams();

}  // namespace mimozabs
