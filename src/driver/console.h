// The process's outside world as the program sees it: its standard streams
// made ready for exact output (every byte the program writes reaches
// standard output unchanged, CR LF stays CR LF), and its arguments as UTF-8
// where the system hands them over in another form.
#ifndef FBRENEW_DRIVER_CONSOLE_H_
#define FBRENEW_DRIVER_CONSOLE_H_

#include <string>
#include <vector>

namespace fbrenew {

void PrepareConsole();

// True when standard input is a terminal (a console on Windows).
bool StandardInputIsTerminal();
// True when standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

// A path (UTF-8) as the console shows it: on Windows in the console's code
// page (the OEM code page when the output is no console); as it is on POSIX.
std::string PathForConsole(const std::string& path);

// True when `word` is written the way the system's own programs write their
// switches ("/Q" on Windows), so that it cannot be meant as a file; never on
// POSIX, where "/Q" is a file at the root.
bool IsSwitchWord(const std::string& word);

// The program name and arguments. POSIX: argv as it is (bytes as typed).
// Windows: the command line as the system splits it (CommandLineToArgvW's
// quoting), from UTF-16 into UTF-8; wildcards are not expanded.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace fbrenew

#endif  // FBRENEW_DRIVER_CONSOLE_H_
