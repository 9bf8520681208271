// What an operation acts on: one file, named in messages by the bytes of its path, reached
// through the descriptor that the run opened on it, through a path with its final link followed
// or acted on, or as an entry of an open folder by its one name. The target chooses between the
// three forms of the seam's calls, so that no operation does. Its reads and changes return an
// outcome, the errno of a failed call saved in it at once.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

#include "platform/XAOpenForReading.h"
#include "platform/XAOutcome.h"

struct XAReusedBuffers;

// How a target's reads use the buffers it reads into.
enum class XAReadOrder {
    SizeFirst,    // the size, then a read into room taken from the buffers
    BuffersFirst, // a read into all the buffers' room, the size only when that is too small
};

class XATarget {
  public:
    // The file open as descriptor; path (lent, may be NULL) names it in messages.
    static XATarget OnDescriptor(int descriptor, const char *path) {
        return XATarget(descriptor, path, XAFinalLink::Follow);
    }
    // The file at path (lent), through the path calls.
    static XATarget AtPath(const char *path, XAFinalLink link) { return XATarget(-1, path, link); }
    // The file at callPath (lent), through the path calls, named shownPath (lent) in messages.
    static XATarget AtPathShownAs(const char *callPath, XAFinalLink link, const char *shownPath) {
        XATarget target(-1, shownPath, link);
        target.callPath_ = callPath;
        return target;
    }
    // The entry called name (lent, one name) of the folder open as folder, through the calls on
    // (folder, name) with its final link followed or acted on; path (lent) names it in messages.
    static XATarget InFolder(int folder, const char *name, const char *path, XAFinalLink link) {
        XATarget target(-1, path, link);
        target.callPath_ = nullptr;
        target.folder_ = folder;
        target.name_ = name;
        return target;
    }
    // No file at all: what a command that names no files acts on. Every call fails (EBADF).
    static XATarget None() { return XATarget(-1, nullptr, XAFinalLink::Follow); }
    // The same target, read into buffers (lent) that outlive it, the way given: each read asks
    // for the size first, as the reads of a named file are specified, and takes its room from
    // the buffers; or it tries the buffers first and asks for a size only when a read finds them
    // too small.
    XATarget readingInto(XAReusedBuffers *buffers,
                         XAReadOrder order = XAReadOrder::BuffersFirst) const {
        XATarget target = *this;
        target.buffers_ = buffers;
        target.sizeFirst_ = order == XAReadOrder::SizeFirst;
        return target;
    }

    // The path's bytes, NUL ended, or NULL when nothing names the file.
    const char *path() const { return path_; }
    // The open descriptor, or -1 when the target is reached by a path or in its folder.
    int descriptor() const { return descriptor_; }
    bool followsFinalLink() const { return link_ == XAFinalLink::Follow; }
    // The buffers its reads reuse, or NULL when each read makes room of its own.
    XAReusedBuffers *buffers() const { return buffers_; }
    // Whether each read asks for the size first even with buffers.
    bool asksSizeFirst() const { return sizeFirst_; }

    // The name list into names, size bytes of room (size 0: its size only). Done with *length
    // the bytes it gave (or the size), Empty when it gave none, or the system's refusal with its
    // errno (ERANGE: the room was too small); *length is set only when done.
    XAOutcome listNames(char *names, size_t size, size_t *length) const;
    // The value of the attribute called name into value, the same way; Absent when the file has
    // no attribute of that name.
    XAOutcome getValue(const char *name, void *value, size_t size, size_t *length) const;
    // Whether read, the outcome of one of the two reads above, says that its room was too small
    // for what it reads.
    static bool foundRoomTooSmall(const XAOutcome &read) {
        return read.kind == XAOutcomeKind::Failed && read.error == ERANGE;
    }
    // Writes the value; options are the seam's create and replace bits. Done, or the system's
    // refusal with its errno (XAOutcome::Refusal).
    XAOutcome setValue(const char *name, const void *value, size_t size, int options) const;
    // Removes the attribute called name: done, or the system's refusal with its errno.
    XAOutcome removeValue(const char *name) const;
    // Whether the file, as it is now, can hold an attribute called name at all: on Linux a file
    // that is neither a regular file nor a directory holds no user. attributes. True when its
    // status cannot be had, so that nothing is passed over on a guess.
    bool mayHold(const char *name) const;

  private:
    XATarget(int descriptor, const char *path, XAFinalLink link)
        : path_(path), callPath_(path), descriptor_(descriptor), link_(link) {}
    // Whether the calls go through the descriptor: the target has one, or has nothing else.
    bool usesDescriptor() const {
        return descriptor_ >= 0 || (callPath_ == nullptr && name_ == nullptr);
    }
    bool inFolder() const { return name_ != nullptr; }
    // The seam's options for a path call with options besides.
    int pathOptions(int options) const;

    const char *path_;
    const char *callPath_;
    int folder_ = -1;
    const char *name_ = nullptr;
    int descriptor_;
    XAFinalLink link_;
    XAReusedBuffers *buffers_ = nullptr;
    bool sizeFirst_ = false;
};
