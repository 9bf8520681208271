// The reader of --set-data's file fed a pipe: the input's first byte chooses the shape of the
// feed, the rest is what a writer sends through it. The reader must give exactly the bytes
// sent when there are at most 4096 of them, and refuse them as too large otherwise, however the
// writer splits and paces them and whether the pipe is standard input (/dev/stdin) or a FIFO.
//
// The shape byte: bit 0 a FIFO in a private folder rather than standard input; bits 1-3 the
// size of the writer's first pieces (from kPieceSizes); bit 4 the writer yields after its first
// piece, so that the first read is likely to find that piece alone; bit 5 (standard input only)
// the writer has sent everything and gone before the read begins, where that fits the pipe's
// buffer. A writer thread, started once, feeds each input and stops when the reader has gone
// (EPIPE), so contents larger than the pipe's buffer never hang.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "operations/XAValueSources.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFData.h"
#include "runtime/CFString.h"

namespace {

const size_t kPieceSizes[] = {1, 3, 64, 511, 4095, 4096, 4097, 65536};
// The pieces a writer sends one by one before the rest goes in one write: enough for reads to
// meet the pipe part filled and pieces that straddle the 4096-byte edge, few enough that a
// feed costs a handful of system calls.
constexpr size_t kMostPieces = 16;

void Require(bool ok, const char *what) {
    if (!ok) {
        perror(what);
        abort();
    }
}

// What the writer is asked to send, and whether it is done. Guarded by gLock.
struct Feed {
    const char *fifo = nullptr; // the FIFO to open for writing, or NULL when fd is set
    int fd = -1;                // the write end of the standard-input pipe
    const uint8_t *bytes = nullptr;
    size_t length = 0;
    size_t piece = 1;
    bool yield = false;
    bool pending = false; // a feed waits for the writer
    bool done = true;     // the writer has closed its end of the last feed
};

pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t gChanged = PTHREAD_COND_INITIALIZER;
Feed gFeed;

// Sends feed's bytes in pieces until all are sent or the reader has gone.
void Send(const Feed &feed) {
    int fd = feed.fd;
    if (feed.fifo != nullptr) {
        // libFuzzer's timer signal may interrupt the wait for the reader.
        do {
            fd = open(feed.fifo, O_WRONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
    }
    Require(fd >= 0, "open the feed");
    for (size_t sent = 0, pieces = 0; sent < feed.length; ++pieces) {
        size_t left = feed.length - sent;
        size_t piece = pieces < kMostPieces && feed.piece < left ? feed.piece : left;
        ssize_t wrote = write(fd, feed.bytes + sent, piece);
        if (wrote < 0) {
            Require(errno == EPIPE || errno == EINTR, "write the feed");
            if (errno == EPIPE) {
                break;
            }
            continue;
        }
        sent += static_cast<size_t>(wrote);
        if (feed.yield && pieces == 0) {
            sched_yield();
        }
    }
    close(fd);
}

void *Writer(void *) {
    pthread_mutex_lock(&gLock);
    for (;;) {
        while (!gFeed.pending) {
            pthread_cond_wait(&gChanged, &gLock);
        }
        gFeed.pending = false;
        Feed feed = gFeed;
        pthread_mutex_unlock(&gLock);
        Send(feed);
        pthread_mutex_lock(&gLock);
        gFeed.done = true;
        pthread_cond_broadcast(&gChanged);
    }
}

void StartFeed(const Feed &feed) {
    pthread_mutex_lock(&gLock);
    gFeed = feed;
    gFeed.pending = true;
    gFeed.done = false;
    pthread_cond_broadcast(&gChanged);
    pthread_mutex_unlock(&gLock);
}

void AwaitFeed() {
    pthread_mutex_lock(&gLock);
    while (!gFeed.done) {
        pthread_cond_wait(&gChanged, &gLock);
    }
    pthread_mutex_unlock(&gLock);
}

std::string gFolder;
std::string gFifo;
CFStringRef gStdinPath = nullptr;
CFStringRef gFifoPath = nullptr;
int gNull = -1;

void CleanUp() {
    unlink(gFifo.c_str());
    rmdir(gFolder.c_str());
    CFRelease(gStdinPath);
    CFRelease(gFifoPath);
}

// Reads one feed through path as --set-data does, and checks what came back.
void ReadAndCheck(CFStringRef path, const uint8_t *bytes, size_t length) {
    XAMade<CFDataRef> made = XAReadValueFile(path);
    CFDataRef data = made.object.get();
    const XAOutcome &why = made.outcome;
    if (length <= static_cast<size_t>(XA_VALUE_FILE_MAX)) {
        if (data == nullptr || static_cast<size_t>(CFDataGetLength(data)) != length ||
            (length > 0 && memcmp(CFDataGetBytePtr(data), bytes, length) != 0)) {
            fprintf(stderr, "%zu bytes sent, not read back whole: %s\n", length, why.reason());
            abort();
        }
        return;
    }
    if (data != nullptr || why.kind != XAOutcomeKind::Refused ||
        strcmp(why.reason(), "larger than 4096 bytes") != 0) {
        fprintf(stderr, "%zu bytes sent, not refused as too large\n", length);
        abort();
    }
}

// Feeds standard input through a new pipe and reads it. A writer that has sent everything and
// gone before the read begins (contents that fit the pipe's buffer) is this thread itself.
void FeedStandardInput(Feed feed, bool sentBefore) {
    // Standard input becomes the pipe's only read end; the reader opens one of its own.
    int ends[2];
    Require(pipe2(ends, O_CLOEXEC) == 0, "pipe");
    Require(dup2(ends[0], STDIN_FILENO) == STDIN_FILENO, "dup2 the pipe");
    close(ends[0]);
    feed.fd = ends[1];
    bool fits = feed.length <= static_cast<size_t>(fcntl(feed.fd, F_GETPIPE_SZ));
    if (sentBefore && fits) {
        feed.yield = false;
        Send(feed);
    } else {
        StartFeed(feed);
    }
    ReadAndCheck(gStdinPath, feed.bytes, feed.length);
    // With standard input back on /dev/null the pipe has no reader: a writer still sending
    // finds it gone.
    Require(dup2(gNull, STDIN_FILENO) == STDIN_FILENO, "dup2 /dev/null");
    AwaitFeed();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // A reader that stops at 4097 bytes leaves the writer to find the pipe gone.
    std::signal(SIGPIPE, SIG_IGN);
    const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/xattr-fuzz-XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    Require(mkdtemp(folder.data()) != nullptr, "mkdtemp");
    gFolder = folder.data();
    gFifo = gFolder + "/fifo";
    Require(mkfifo(gFifo.c_str(), 0600) == 0, "mkfifo");
    gStdinPath =
        CFStringCreateWithCString(kCFAllocatorDefault, "/dev/stdin", kCFStringEncodingUTF8);
    gFifoPath =
        CFStringCreateWithCString(kCFAllocatorDefault, gFifo.c_str(), kCFStringEncodingUTF8);
    Require(gStdinPath != nullptr && gFifoPath != nullptr, "path strings");
    gNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    Require(gNull >= 0, "open /dev/null");
    atexit(CleanUp);
    pthread_t writer;
    Require(pthread_create(&writer, nullptr, Writer, nullptr) == 0, "start the writer");
    Require(pthread_detach(writer) == 0, "detach the writer");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    uint8_t shape = data[0];
    Feed feed;
    feed.bytes = data + 1;
    feed.length = size - 1;
    feed.piece = kPieceSizes[(shape >> 1) & 7];
    feed.yield = (shape & 0x10) != 0;
    if ((shape & 1) != 0) {
        feed.fifo = gFifo.c_str();
        StartFeed(feed);
        ReadAndCheck(gFifoPath, feed.bytes, feed.length);
        AwaitFeed();
    } else {
        FeedStandardInput(feed, (shape & 0x20) != 0);
    }
    return 0;
}
