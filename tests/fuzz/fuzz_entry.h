#pragma once
// The name an entry point's function takes: the fuzzing engine calls
// LLVMFuzzerTestOneInput; the replay program holds every entry, each under a
// name of its own, oxel_fuzz_entry_<name>.
#if defined(OXEL_FUZZ_REPLAY)
#define OXEL_FUZZ_ENTRY(name) oxel_fuzz_entry_##name
#else
#define OXEL_FUZZ_ENTRY(name) LLVMFuzzerTestOneInput
#endif
