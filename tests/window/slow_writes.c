/* Preloaded into the program under test (LD_PRELOAD): each fwrite to a file other than the standard
 * streams waits SLOW_WRITES_MS milliseconds first, so that an unpack which takes a blink on a test
 * image lasts long enough to be watched and interrupted in a real window. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef size_t (*fwrite_function)(const void*, size_t, size_t, FILE*);

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    static fwrite_function next_fwrite;
    if (!next_fwrite) next_fwrite = (fwrite_function)dlsym(RTLD_NEXT, "fwrite");
    const char* pause = getenv("SLOW_WRITES_MS");
    if (pause && fileno(stream) > 2) {
        const long milliseconds = atol(pause);
        const struct timespec wait = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        nanosleep(&wait, NULL);
    }
    return next_fwrite(data, size, count, stream);
}
