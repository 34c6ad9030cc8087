#pragma once
// Q_PROCESSOR_CLONES before a function that loops over pixels compiles it twice, for AVX2 and
// for any x86-64 processor, and the program picks one when it is loaded: twice the pixels a step
// where the processor has them. Only where the tool chain does that (GCC or Clang, x86-64 Linux,
// not Android), and not under the thread sanitizer: the chooser runs while the program is being
// loaded, before the sanitizer is up, and crashes.
#if defined(__SANITIZE_THREAD__)
#define Q_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define Q_THREAD_SANITIZER 1
#endif
#endif

#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && !defined(__ANDROID__) && \
    !defined(Q_THREAD_SANITIZER)
#define Q_PROCESSOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define Q_PROCESSOR_CLONES
#endif
