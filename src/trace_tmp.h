/*
 * Prints a label to stderr, stamped with monotonic seconds and microseconds.
 */
#pragma once
#include <chrono>
#include <cstdio>
#include <ctime>
inline void TRACE(const char* what) { timespec t; clock_gettime(CLOCK_MONOTONIC, &t); std::fprintf(stderr, "T %ld.%06ld %s\n", (long)t.tv_sec, t.tv_nsec/1000, what); }
