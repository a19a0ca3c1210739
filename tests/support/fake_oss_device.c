/* A stand-in for an OSS sound card, preloaded into the radio (LD_PRELOAD): on the file named
 * by FAKE_OSS_DEVICE the set-up requests answer as a card that plays FAKE_OSS_RATE only would,
 * and each rate request is appended to FAKE_OSS_LOG ("speed N"). The PCM lands in the file.
 * Every other descriptor and request goes to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/soundcard.h>
#include <unistd.h>

static int is_fake_device(int fd)
{
    const char *device = getenv("FAKE_OSS_DEVICE");
    char link[64], target[PATH_MAX];
    if (!device)
        return 0;
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0)
        return 0;
    target[n] = 0;
    return strcmp(target, device) == 0;
}

static void note(const char *what, int value)
{
    const char *path = getenv("FAKE_OSS_LOG");
    FILE *log = path ? fopen(path, "a") : NULL;
    if (!log)
        return;
    fprintf(log, "%s %d\n", what, value);
    fclose(log);
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);
    if (is_fake_device(fd)) {
        int *value = argument;
        switch (request) {
        case SNDCTL_DSP_SPEED:
            note("speed", *value);
            *value = atoi(getenv("FAKE_OSS_RATE") ? getenv("FAKE_OSS_RATE") : "48000");
            return 0;
        case SNDCTL_DSP_CHANNELS:
            note("channels", *value);
            return 0;
        case SNDCTL_DSP_SETFMT:
            *value = AFMT_S16_NE;
            return 0;
        case SNDCTL_DSP_RESET:
            return 0;
        default:
            errno = ENOTTY; /* a file cannot tell its delay: the radio's estimate holds */
            return -1;
        }
    }
    int (*real)(int, unsigned long, ...) = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT,
                                                                                   "ioctl");
    return real(fd, request, argument);
}
