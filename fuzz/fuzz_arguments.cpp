// The xattr argument loop and the run: the input, split at NUL bytes, is the argument vector
// after the program's name, run against a fixed set of files in a private temporary folder that
// is the working directory. Slashes are taken out of every argument and ".." is replaced, so no
// argument can name anything outside the folder, and the run writes only there. The folder's
// attributes are put back before every input, two long ones with lengths that the input's size
// sets.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/XAJob.h"
#include "engine/XARegisterClasses.h"
#include "engine/XAUsage.h"
#include "operations/XAOptionTable.h"
#include "runtime/CFAllocator.h"

namespace {

constexpr size_t kMostArguments = 24;

// The files of the folder, by kind: regular files, a folder with a small tree in it (walked by
// --recursive from "." or "d"), a FIFO, symbolic links.
const char *const kAttributeHolders[] = {".", "f", "g", "d", "d/e", "d/e/h", "p", "v"};

struct Preset {
    const char *file;
    const char *name;
    const char *value;
    size_t length;
};

const Preset kPresets[] = {
    {"f", "user.a", "1", 1},   {"f", "user.b", "\xff\x00z", 3},    {"f", "user.text", "hello\0", 6},
    {"d", "user.a", "dir", 3}, {"d/e/h", "user.deep", "below", 5},
};

void Require(bool ok, const char *what) {
    if (!ok) {
        perror(what);
        abort();
    }
}

// Removes every attribute that can be listed on path (any namespace: the fuzzer may run as
// root and write trusted. names), then sets the presets.
void ResetAttributes() {
    for (const char *path : kAttributeHolders) {
        char names[65536];
        ssize_t length = listxattr(path, names, sizeof names);
        for (ssize_t at = 0; at < length;) {
            const char *name = names + at;
            removexattr(path, name);
            at += static_cast<ssize_t>(strlen(name)) + 1;
        }
    }
    for (const Preset &preset : kPresets) {
        setxattr(preset.file, preset.name, preset.value, preset.length, 0);
    }
}

// Two long values whose lengths follow the input's size, so that inputs of different sizes
// reach the snapshot's records at every length around the largest block its allocator carves
// (on "g") and to the kernel's largest value (on "v"). Binary, so a record's text is a
// description.
void SetLongValues(size_t inputSize) {
    static const std::string bytes(65536, '\xfe');
    setxattr("g", "user.carved", bytes.data(), 16300 + inputSize % 48, 0);
    setxattr("v", "user.chunk", bytes.data(), 65490 + inputSize % 47, 0);
}

std::string gFolder;

// A value file that is a FIFO is read to its end, and waits for a writer as any reader would.
// The harness holds the FIFO open for writing and fills it before every input with more bytes
// than all the --set-data options of one input can read (at most 4097 each), so no read ever
// waits: each one finds the file too large.
constexpr size_t kFifoFill = (kMostArguments / 3 + 1) * 4097;
int gFifo = -1;

void FillFifo() {
    static char drain[1 << 16];
    while (read(gFifo, drain, sizeof drain) > 0) {
    }
    static const std::string fill(kFifoFill, 'p');
    Require(write(gFifo, fill.data(), fill.size()) == static_cast<ssize_t>(fill.size()),
            "fill fifo");
}

// Leaves nothing behind when the fuzzer stops normally.
void RemoveFolder() {
    for (const char *name : {"f", "g", "v", "u", "p", "l", "loop"}) {
        unlink((gFolder + "/" + name).c_str());
    }
    for (const char *name : {"d/e/h", "d/e/up", "d/e/dangling"}) {
        unlink((gFolder + "/" + name).c_str());
    }
    rmdir((gFolder + "/d/e").c_str());
    rmdir((gFolder + "/d").c_str());
    rmdir(gFolder.c_str());
}

void MakeFolder() {
    const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/xattr-fuzz-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    Require(mkdtemp(folder.data()) != nullptr, "mkdtemp");
    Require(chdir(folder.data()) == 0, "chdir");
    gFolder = folder.data();
    atexit(RemoveFolder);
    FILE *value = fopen("v", "w");
    Require(value != nullptr, "fopen v");
    fputs("a value from a file", value);
    fclose(value);
    // A dump for --restore, naming only files of the folder.
    FILE *dump = fopen("u", "w");
    Require(dump != nullptr, "fopen u");
    fputs("# file: f\nuser.r=\"restored\"\nuser.e=\"\"\n\n# file: d\nuser.s=0x00ff\nbroken\n",
          dump);
    fclose(dump);
    Require(fclose(fopen("f", "w")) == 0 && fclose(fopen("g", "w")) == 0, "files");
    Require(mkdir("d", 0700) == 0, "mkdir");
    Require(mkfifo("p", 0600) == 0, "mkfifo");
    gFifo = open("p", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    Require(gFifo >= 0, "open fifo");
    Require(symlink("f", "l") == 0 && symlink("loop", "loop") == 0, "symlink");
    Require(mkdir("d/e", 0700) == 0 && fclose(fopen("d/e/h", "w")) == 0, "tree");
    Require(symlink("..", "d/e/up") == 0 && symlink("nowhere", "d/e/dangling") == 0, "tree links");
}

// One argument with every slash taken out and ".." replaced by a name inside the folder.
std::string Confined(const char *bytes, size_t length) {
    std::string argument;
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] != '/') {
            argument.push_back(bytes[i]);
        }
    }
    return argument == ".." ? "d" : argument;
}

// A restore reads only a file of the folder to its end: standard input and the FIFO, whose
// writer the harness holds open, would never end, so the dump "u" stands in for them.
void ConfineRestores(std::vector<std::string> &words) {
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "--restore" && (words[i + 1] == "-" || words[i + 1] == "p")) {
            words[i + 1] = "u";
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    XARegisterClasses();
    MakeFolder();
    // Results and messages go nowhere; libFuzzer and the sanitizers keep the real standard
    // error, which libFuzzer took before this runs.
    Require(freopen("/dev/null", "w", stdout) != nullptr, "stdout");
    FILE *quiet = fopen("/dev/null", "w");
    Require(quiet != nullptr, "stderr");
    stderr = quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ResetAttributes();
    SetLongValues(size);
    FillFifo();
    std::vector<std::string> words{"xattr"};
    const auto *text = reinterpret_cast<const char *>(data);
    for (size_t start = 0; start <= size && words.size() <= kMostArguments;) {
        const void *end = memchr(text + start, '\0', size - start);
        size_t stop =
            end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - text) : size;
        words.push_back(Confined(text + start, stop - start));
        start = stop + 1;
    }
    ConfineRestores(words);
    std::vector<const char *> argv;
    argv.reserve(words.size() + 1);
    for (const auto &word : words) {
        argv.push_back(word.c_str());
    }
    argv.push_back(nullptr);
    XAOutput output(stdout, stderr);
    const XAJobSetup setup = {XAOptionTableRows(), &output};
    XAJobRef job = XAJobCreateWithArguments(kCFAllocatorDefault, setup,
                                            static_cast<int>(words.size()), argv.data());
    if (job != nullptr) {
        XAJobRun(job);
        CFRelease(job);
    } else {
        XAPrintUsage(output);
    }
    fflush(stdout);
    fflush(stderr);
    return 0;
}
