// What the processor the program runs on can do, as far as the program's
// faster paths care.
#ifndef FBRENEW_STRUTIL_PROCESSOR_H_
#define FBRENEW_STRUTIL_PROCESSOR_H_

namespace fbrenew {

// True when the processor (and the system) let the program use AVX2.
bool ProcessorHasAvx2();

}  // namespace fbrenew

#endif  // FBRENEW_STRUTIL_PROCESSOR_H_
