#include "IdbitsMountInfo.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Undoes the octal escapes (\040 for a space) of a mountinfo field, in place.
void unescapeField(char *field) {
    char *out = field;
    for (const char *in = field; *in != '\0'; ++out) {
        if (in[0] == '\\' && in[1] >= '0' && in[1] <= '7' && in[2] >= '0' && in[2] <= '7' &&
            in[3] >= '0' && in[3] <= '7') {
            *out = static_cast<char>((in[1] - '0') << 6 | (in[2] - '0') << 3 | (in[3] - '0'));
            in += 4;
        } else {
            *out = *in++;
        }
    }
    *out = '\0';
}

bool copyField(char *field, char *buffer, size_t size) {
    unescapeField(field);
    int written = snprintf(buffer, size, "%s", field);
    return written >= 0 && static_cast<size_t>(written) < size;
}

bool matches(const IdbitsMount &mount, const IdbitsMountQuery &query) {
    if (query.byId) {
        return mount.id == query.id;
    }
    return strcmp(mount.mountPoint, "/") == 0 && mount.major == query.major &&
           mount.minor == query.minor;
}

} // namespace

bool IdbitsParseMountLine(char *line, IdbitsMount *mount) {
    char *save = nullptr;
    char *fields[5] = {};
    for (int i = 0; i < 5; ++i) {
        fields[i] = strtok_r(i == 0 ? line : nullptr, " \n", &save);
        if (fields[i] == nullptr) {
            return false;
        }
    }
    if (sscanf(fields[0], "%" SCNu64, &mount->id) != 1 ||
        sscanf(fields[2], "%u:%u", &mount->major, &mount->minor) != 2 ||
        !copyField(fields[4], mount->mountPoint, sizeof mount->mountPoint)) {
        return false;
    }
    // The optional fields end with a lone "-"; the file system type and the source follow.
    for (char *field = strtok_r(nullptr, " \n", &save); field != nullptr;
         field = strtok_r(nullptr, " \n", &save)) {
        if (strcmp(field, "-") == 0) {
            char *type = strtok_r(nullptr, " \n", &save);
            char *source = strtok_r(nullptr, " \n", &save);
            return type != nullptr && source != nullptr &&
                   copyField(type, mount->fsType, sizeof mount->fsType) &&
                   copyField(source, mount->source, sizeof mount->source);
        }
    }
    return false;
}

IdbitsMountResult IdbitsFindMount(const IdbitsMachine &machine, const IdbitsMountQuery &query,
                                  IdbitsMount *mount) {
    FILE *file = machine.openFile("/proc/self/mountinfo");
    if (file == nullptr) {
        return IdbitsMountResult::Unreadable;
    }
    IdbitsMountResult result = IdbitsMountResult::NotListed;
    char *line = nullptr;
    size_t capacity = 0;
    IdbitsMount candidate{};
    while (getline(&line, &capacity, file) >= 0) {
        // Mounts stacked on "/" are listed in the order they were made; without an id the
        // last one at the root's device number is taken.
        if (IdbitsParseMountLine(line, &candidate) && matches(candidate, query)) {
            *mount = candidate;
            result = IdbitsMountResult::Found;
            if (query.byId) {
                break;
            }
        }
    }
    // A table that could not be read to its end may not have listed the mount.
    if (result == IdbitsMountResult::NotListed && ferror(file) != 0) {
        result = IdbitsMountResult::Unreadable;
    }
    int saved = errno;
    free(line);
    fclose(file);
    errno = saved;
    return result;
}
