// The process's standard streams, made ready for exact output: every byte
// the program writes reaches standard output unchanged (CR LF stays CR LF).
#ifndef FBRENEW_DRIVER_CONSOLE_H_
#define FBRENEW_DRIVER_CONSOLE_H_

namespace fbrenew {

void PrepareConsole();

}  // namespace fbrenew

#endif  // FBRENEW_DRIVER_CONSOLE_H_
