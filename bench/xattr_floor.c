/* xattr_floor: the floor that xattr's speed and memory are measured against.
 *
 * For -l, -g <key> and -s <key> <value> it makes the same system calls per file as xattr, in the
 * same order, and writes the same bytes to standard output; it keeps no objects and no snapshot,
 * and reuses its two buffers from file to file.
 *
 *   while the files are read:  stat (and getcwd for a name that does not exist), then the
 *                              snapshot: stat, open, flistxattr twice, fgetxattr twice per
 *                              attribute up to the first that does not load, close
 *   for each file in the run:  stat, open, the operation's calls, close
 *
 * The stat before each open is xattr's type check: only a regular file or a directory is opened.
 * The floor passes over any other file (xattr reaches those by their path calls instead), which
 * the files it is timed on never are.
 *   standard output:           fully buffered in 64 KiB blocks when it is not a terminal
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

enum operation { OP_NONE, OP_LIST, OP_GET, OP_SET };

struct buffer {
    char *bytes;
    size_t size;
};

static struct buffer names;  /* the name list of the current file */
static struct buffer values; /* the value of the current attribute */

static void out_of_memory(void) {
    fflush(stdout);
    fputs("xattr_floor: out of memory\n", stderr);
    exit(1);
}

/* Grows buffer to hold at least size bytes; its contents are not kept. */
static char *reserve(struct buffer *buffer, size_t size) {
    if (size > buffer->size) {
        free(buffer->bytes);
        buffer->bytes = malloc(size);
        if (buffer->bytes == NULL) {
            out_of_memory();
        }
        buffer->size = size;
    }
    return buffer->bytes;
}

/* Runs of ASCII are skipped eight bytes at a time; returns where the first other byte is. */
static size_t ascii_prefix(const uint8_t *bytes, size_t length) {
    size_t at = 0;
    for (uint64_t word; at + 8 <= length; at += 8) {
        memcpy(&word, bytes + at, 8);
        if ((word & 0x8080808080808080u) != 0) {
            break;
        }
    }
    while (at < length && bytes[at] < 0x80) {
        ++at;
    }
    return at;
}

/* True unless a byte is one that never occurs in UTF-8 (0xC0, 0xC1, 0xF5 to 0xFF). */
static int looks_like_utf8(const uint8_t *bytes, size_t length) {
    for (size_t at = ascii_prefix(bytes, length); at < length; ++at) {
        if (bytes[at] == 0xC0 || bytes[at] == 0xC1 || bytes[at] > 0xF4) {
            return 0;
        }
    }
    return 1;
}

/* Well-formed UTF-8: no overlong form, surrogate, value beyond U+10FFFF or cut-off sequence. */
static int is_utf8(const uint8_t *bytes, size_t length) {
    size_t at = ascii_prefix(bytes, length);
    while (at < length) {
        uint8_t lead = bytes[at], low = 0x80, high = 0xBF;
        size_t count;
        if (lead < 0x80) {
            at += 1;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            count = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            count = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            count = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return 0;
        }
        if (length - at < count || bytes[at + 1] < low || bytes[at + 1] > high) {
            return 0;
        }
        for (size_t next = 2; next < count; ++next) {
            if (bytes[at + next] < 0x80 || bytes[at + next] > 0xBF) {
                return 0;
            }
        }
        at += count;
    }
    return 1;
}

static int is_utf8_text(const char *text) {
    return is_utf8((const uint8_t *)text, strlen(text));
}

static void report(const char *path, const char *key, const char *why) {
    fflush(stdout);
    if (key != NULL) {
        fprintf(stderr, "xattr: %s: %s: %s\n", path, key, why);
    } else {
        fprintf(stderr, "xattr: %s: %s\n", path, why);
    }
}

/* The path the run uses for argument, or NULL (after the message) when it names no file. */
static char *resolve(char *argument) {
    struct stat status;
    if (argument[0] != '\0' && stat(argument, &status) == 0) {
        if (is_utf8_text(argument)) {
            return argument;
        }
    } else if (argument[0] != '\0' && errno == ENOENT) {
        char *directory = getcwd(NULL, 0);
        size_t size = directory == NULL ? 0 : strlen(directory) + strlen(argument) + 2;
        char *joined = directory == NULL ? NULL : malloc(size);
        if (joined != NULL) {
            snprintf(joined, size, "%s/%s", directory, argument);
            puts(joined);
        }
        free(directory);
        if (joined != NULL && argument[0] == '/') {
            /* Only the echo is joined: an absolute name stays the path as typed. */
            free(joined);
            if (is_utf8_text(argument)) {
                return argument;
            }
        } else if (joined != NULL && is_utf8_text(joined)) {
            return joined;
        } else {
            free(joined);
        }
    }
    fflush(stdout);
    fprintf(stderr, "invalid file: %s\n", argument);
    return NULL;
}

/* The name list into names, ended by an extra NUL; its length, or 0 when there is none. */
static ssize_t read_names(int descriptor) {
    ssize_t size = flistxattr(descriptor, NULL, 0);
    if (size <= 0) {
        return 0;
    }
    char *bytes = reserve(&names, (size_t)size + 1);
    ssize_t length = flistxattr(descriptor, bytes, (size_t)size);
    if (length <= 0) {
        return 0;
    }
    bytes[length] = '\0';
    return length;
}

/* The value of name into values, offering its size plus slack; its length, or 0 for none. */
static ssize_t read_value(int descriptor, const char *name, size_t slack) {
    ssize_t size = fgetxattr(descriptor, name, NULL, 0);
    if (size <= 0) {
        return 0;
    }
    char *bytes = reserve(&values, (size_t)size + 1);
    return fgetxattr(descriptor, name, bytes, (size_t)size + slack);
}

/* The type check and the open of a file that xattr opens: a descriptor, or -1 with errno set
 * (0 for a file of another type, which is not opened). */
static int open_checked(const char *path) {
    struct stat status;
    if (stat(path, &status) != 0) {
        return -1;
    }
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        errno = 0;
        return -1;
    }
    return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

/* The snapshot's calls: every value is read until the first that would not make a record. */
static void snapshot(const char *path) {
    int descriptor = open_checked(path);
    if (descriptor < 0) {
        return;
    }
    ssize_t length = read_names(descriptor);
    for (ssize_t at = 0; at < length; at += (ssize_t)strlen(names.bytes + at) + 1) {
        ssize_t size = read_value(descriptor, names.bytes + at, 0);
        const uint8_t *bytes = (const uint8_t *)values.bytes;
        /* A value that looks like UTF-8 but does not decode has no text, and ends the walk. */
        if (size <= 0 || (looks_like_utf8(bytes, (size_t)size) && !is_utf8(bytes, (size_t)size))) {
            break;
        }
    }
    close(descriptor);
}

/* The value as text, each run of NUL bytes one space; or as a list of byte values. */
static void print_value(const uint8_t *bytes, size_t length) {
    size_t at = 0;
    while (at < length && bytes[at] == 0) {
        ++at;
    }
    if (at < length && looks_like_utf8(bytes, length)) {
        for (at = 0; at < length;) {
            const uint8_t *nul = memchr(bytes + at, 0, length - at);
            size_t run = nul == NULL ? length - at : (size_t)(nul - bytes) - at;
            fwrite(bytes + at, 1, run, stdout);
            at += run;
            if (at < length) {
                putchar(' ');
                while (at < length && bytes[at] == 0) {
                    ++at;
                }
            }
        }
        return;
    }
    static const char digits[] = "0123456789abcdef";
    for (at = 0; at < length; ++at) {
        char item[6] = {',', ' ', '0', '0', '0', '0'};
        if (bytes[at] != 0) {
            item[3] = 'x';
            item[4] = digits[bytes[at] >> 4];
            item[5] = digits[bytes[at] & 15];
        }
        item[1] = at == 0 ? '<' : ' ';
        fwrite(at == 0 ? item + 1 : item, 1, at == 0 ? 5 : 6, stdout);
    }
    putchar('>');
}

static void print_attribute(int descriptor, const char *name, size_t slack, size_t width) {
    ssize_t length = read_value(descriptor, name, slack);
    if (length <= 0) {
        return;
    }
    putchar('\t');
    for (size_t pad = strlen(name); pad < width; ++pad) {
        putchar(' ');
    }
    fputs(name, stdout);
    putchar('\t');
    print_value((const uint8_t *)values.bytes, (size_t)length);
    putchar('\n');
}

static void list(int descriptor, const char *path) {
    fputs(path, stdout);
    putchar('\n');
    ssize_t length = read_names(descriptor);
    size_t width = 0;
    for (ssize_t at = 0; at < length; at += (ssize_t)strlen(names.bytes + at) + 1) {
        size_t size = strlen(names.bytes + at);
        width = size > width ? size : width;
    }
    for (ssize_t at = 0; at < length; at += (ssize_t)strlen(names.bytes + at) + 1) {
        print_attribute(descriptor, names.bytes + at, 1, width);
    }
}

static void get(int descriptor, const char *path, const char *key) {
    if (key == NULL) {
        return;
    }
    fputs(path, stdout);
    putchar('\n');
    ssize_t length = read_names(descriptor);
    for (ssize_t at = 0; at < length; at += (ssize_t)strlen(names.bytes + at) + 1) {
        if (strcmp(names.bytes + at, key) == 0) {
            print_attribute(descriptor, names.bytes + at, 0, 0);
        }
    }
}

static void set(int descriptor, const char *path, const char *key, const char *value) {
    if (key == NULL) {
        report(path, NULL, "key is not valid UTF-8");
    } else if (fsetxattr(descriptor, key, value, strlen(value), 0) != 0) {
        report(path, key, strerror(errno));
    }
}

/* The attribute name of a key as typed: bare keys are taken in the user namespace. NULL when
 * the name is not UTF-8. */
static char *qualify(const char *typed) {
    static const char *const prefixes[] = {"user.", "trusted.", "security.", "system."};
    const char *prefix = "user.";
    for (size_t index = 0; index < sizeof prefixes / sizeof prefixes[0]; ++index) {
        if (strncmp(typed, prefixes[index], strlen(prefixes[index])) == 0) {
            prefix = "";
        }
    }
    size_t size = strlen(prefix) + strlen(typed) + 1;
    char *name = malloc(size);
    if (name == NULL) {
        out_of_memory();
    }
    snprintf(name, size, "%s%s", prefix, typed);
    if (!is_utf8_text(name)) {
        free(name);
        return NULL;
    }
    return name;
}

/* The operation of the arguments, its key and value; the index of the first file, or 0. */
static int parse(int argc, char *argv[], enum operation *op, char **key, char **value) {
    if (argc >= 3 && strcmp(argv[1], "-l") == 0) {
        *op = OP_LIST;
        return 2;
    }
    if (argc >= 4 && strcmp(argv[1], "-g") == 0) {
        *op = OP_GET;
        *key = qualify(argv[2]);
        return 3;
    }
    if (argc >= 5 && strcmp(argv[1], "-s") == 0) {
        *op = OP_SET;
        *value = argv[3];
        if (strlen(argv[2]) > 128) {
            fprintf(stderr, "Error: Attribute Key Too Long!\n");
            fprintf(stderr, "invalid key:\t[%s]\nlength:\t[%u characters]\n", argv[2],
                    (unsigned)strlen(argv[2]));
            *op = OP_NONE;
            return 4;
        }
        *key = qualify(argv[2]);
        return 4;
    }
    return 0;
}

int main(int argc, char *argv[]) {
    static char output[1 << 16];
    /* The call xattr's signal(SIGPIPE, SIG_IGN) makes, old action asked for included. */
    struct sigaction ignore = {.sa_handler = SIG_IGN, .sa_flags = SA_RESTART}, before;
    sigemptyset(&ignore.sa_mask);
    sigaddset(&ignore.sa_mask, SIGPIPE);
    sigaction(SIGPIPE, &ignore, &before);
    if (isatty(STDOUT_FILENO) == 0) {
        setvbuf(stdout, output, _IOFBF, sizeof output);
    }
    enum operation op = OP_NONE;
    char *key = NULL, *value = NULL;
    int first = parse(argc, argv, &op, &key, &value);
    if (first == 0) {
        fputs("usage: xattr_floor -l | -g <key> | -s <key> <value>  <files>\n", stderr);
        return 2;
    }
    /* Only the paths are kept from the first pass to the run. */
    char **paths = calloc((size_t)(argc - first), sizeof *paths);
    if (paths == NULL) {
        out_of_memory();
    }
    for (int index = first; index < argc; ++index) {
        paths[index - first] = resolve(argv[index]);
        if (paths[index - first] != NULL) {
            snapshot(paths[index - first]);
        }
    }
    for (int index = 0; index < argc - first; ++index) {
        const char *path = paths[index];
        if (path == NULL) {
            continue;
        }
        int descriptor = open_checked(path);
        if (descriptor < 0) {
            if (errno != 0) {
                report(path, NULL, strerror(errno));
            }
            continue;
        }
        if (op == OP_LIST) {
            list(descriptor, path);
        } else if (op == OP_GET) {
            get(descriptor, path, key);
        } else if (op == OP_SET) {
            set(descriptor, path, key, value);
        }
        close(descriptor);
    }
    errno = 0;
    if (fflush(stdout) != 0 || ferror(stdout) != 0) {
        fprintf(stderr, "xattr: standard output: %s\n",
                errno != 0 ? strerror(errno) : "write error");
    }
    for (int index = 0; index < argc - first; ++index) {
        if (paths[index] != argv[first + index]) {
            free(paths[index]);
        }
    }
    free(paths);
    free(key);
    free(names.bytes);
    free(values.bytes);
    return 0;
}
