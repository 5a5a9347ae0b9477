#include "emulator.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

static long status_kb(const char *status, const char *field)
{
    const char *line = strstr(status, field);
    return line ? atol(line + strlen(field)) : -1;
}

static int count_descriptors(void)
{
    DIR *directory = opendir("/proc/self/fd");
    if (!directory)
        return -1;
    int count = 0;
    for (struct dirent *entry; (entry = readdir(directory));)
        count += entry->d_name[0] != '.';
    closedir(directory);
    return count - 1; /* the directory's own descriptor */
}

void emu_probe(void)
{
    char status[4096] = "";
    FILE *file = REAL(fopen)("/proc/self/status", "r");
    if (file) {
        status[fread(status, 1, sizeof(status) - 1, file)] = '\0';
        fclose(file);
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    long cpu_us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L +
                  usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    emu_log_always("probe rss-kb %ld anon-kb %ld file-kb %ld hwm-kb %ld fds %d cpu-us %ld",
                   status_kb(status, "VmRSS:"), status_kb(status, "RssAnon:"),
                   status_kb(status, "RssFile:"), status_kb(status, "VmHWM:"), count_descriptors(),
                   cpu_us);
}
