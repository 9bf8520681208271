#include "operations/XAValueSources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "operations/XAAttributeReading.h"
#include "platform/XAPlatformXattr.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFRef.h"
#include "runtime/XAString.h"

static void XASetWhy(const char **why, const char *text) {
    if (why != nullptr) {
        *why = text;
    }
}

int XAOpenPathForReading(CFStringRef path, const char **why) {
    XAMallocBuffer bytes(XACopyUTF8String(path));
    if (!bytes) {
        // Every path string has a UTF-8 form; the conversion fails only for memory.
        XASetWhy(why, "out of memory");
        return -1;
    }
    int descriptor = open(bytes.get(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (descriptor < 0) {
        XASetWhy(why, std::strerror(errno));
    }
    return descriptor;
}

// The contents of an open file of at most XA_VALUE_FILE_MAX bytes, taken with one read.
static CFDataRef XACreateDataWithContentsOfDescriptor(int descriptor, const char **why) {
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        XASetWhy(why, std::strerror(errno));
        return nullptr;
    }
    // A FIFO, a terminal or a device has no size to read: its one read would give an empty
    // value whatever it holds, so it yields none.
    if (!S_ISREG(status.st_mode)) {
        XASetWhy(why, S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file");
        return nullptr;
    }
    int64_t size = status.st_size;
    if (size > XA_VALUE_FILE_MAX) {
        XASetWhy(why, "larger than 4096 bytes");
        return nullptr;
    }
    if (size < 0) {
        size = 0;
    }
    // One byte at least, so that an empty file has a buffer to adopt as well.
    XAMallocBuffer buffer(std::malloc(static_cast<size_t>(size) + 1));
    if (!buffer) {
        XASetWhy(why, "out of memory");
        return nullptr;
    }
    ssize_t length = read(descriptor, buffer.get(), static_cast<size_t>(size));
    if (length < 0) {
        XASetWhy(why, std::strerror(errno));
        return nullptr;
    }
    // The data object adopts the buffer; a failed creation has freed it as well.
    CFDataRef data =
        CFDataCreateWithBytesNoCopy(kCFAllocatorDefault, static_cast<uint8_t *>(buffer.leak()),
                                    static_cast<CFIndex>(length), kCFAllocatorMalloc);
    if (data == nullptr) {
        XASetWhy(why, "out of memory");
    }
    return data;
}

CFDataRef XACreateDataWithContentsOfPath(CFStringRef path, const char **why) {
    int descriptor = XAOpenPathForReading(path, why);
    if (descriptor < 0) {
        return nullptr;
    }
    CFDataRef data = XACreateDataWithContentsOfDescriptor(descriptor, why);
    close(descriptor);
    return data;
}

CFDataRef XAAttributeCopyValueData(CFAllocatorRef allocator, int descriptor, const char *name,
                                   const char **why) {
    // The reader leaves errno alone when a call gives 0, which is how an empty value shows.
    errno = 0;
    XAValue value;
    if (!XAReadValue(descriptor, name, 0, 0, &value)) {
        if (errno == 0) {
            XASetWhy(why, "empty value");
        } else if (errno == XA_ENOATTR) {
            XASetWhy(why, "no such attribute");
        } else {
            XASetWhy(why, std::strerror(errno));
        }
        return nullptr;
    }
    // The data object adopts the buffer; a failed creation has freed it as well.
    CFDataRef data =
        CFDataCreateWithBytesNoCopy(allocator, static_cast<uint8_t *>(value.bytes.leak()),
                                    static_cast<CFIndex>(value.length), kCFAllocatorMalloc);
    if (data == nullptr) {
        XASetWhy(why, "out of memory");
    }
    return data;
}
