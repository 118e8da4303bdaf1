// Marks the function a new thread starts in. A 32-bit Windows thread may start
// with its stack aligned to 4 bytes only, while SSE2 code below it expects
// 16; the mark makes the function realign the stack first.
#pragma once

#if defined(__GNUC__) && defined(__i386__)
#define AUDIO_THREAD_ENTRY __attribute__((force_align_arg_pointer))
#else
#define AUDIO_THREAD_ENTRY
#endif
