// Where a restore finds the files its dump names: each path resolved one folder at a time from
// where the restore starts, so that no length limit applies, and its final entry named from its
// folder's descriptor. The descriptors of the folders last reached are kept, so that the next
// path in the same folders costs no further open.
//
// Without a root the paths are trusted as written: a relative one starts from the current
// folder, an absolute one from "/", and links and `..` are followed wherever they stand. Below a
// root every path (a leading "/" dropped) stays below it: with the kernel's below-a-folder open,
// a `..`, an absolute link or a link that leads out is refused; without it, every `..`, every
// link in the middle and, unless final links are acted on, a final link is refused.
#pragma once

#include <cstddef>

#include "platform/XAOpenForReading.h"
#include "platform/XAOutcome.h"
#include "runtime/XAGrowableArray.h"

// The refusal of a path that would lead out of the root.
extern const char kXARestoreOutside[];

// The entry a path leads to: its folder's descriptor, lent until the next reach, and its name
// ("": the file open as folder itself).
struct XARestoreEntry {
    int folder = -1;
    const char *name = "";
    bool follow = false; // whether a final link of name is followed
    // Below the root without -nd: name may be a link, to be followed only while it stays below
    // the root. Until followFinalLink has looked, name is acted on itself, which for a link
    // refuses every user. attribute (EPERM) and would give another one to the link.
    bool unchecked = false;
};

class XARestoreResolver {
  public:
    explicit XARestoreResolver(XAFinalLink link) : link_(link) {}
    ~XARestoreResolver();
    XARestoreResolver(const XARestoreResolver &) = delete;
    XARestoreResolver &operator=(const XARestoreResolver &) = delete;

    // Starts below the folder root (NULL: without one): Failed with the errno of its open.
    XAOutcome start(const char *root);
    // The entry that path (length bytes, NUL-terminated) leads to: Done with *entry;
    // Refused(kXARestoreOutside) for a path that would leave the root; Failed with the errno of
    // the open that failed; OutOfMemory.
    XAOutcome reach(const char *path, size_t length, XARestoreEntry *entry);
    // Looks whether the unchecked name of *entry (from the last reach) is a link, and if so
    // follows it from the root: Done with *entry on the file it leads to, or unchanged when it
    // is no link; Refused(kXARestoreOutside) when it leads out (or, without the kernel's
    // below-a-folder open, for any link); Failed with the errno of the call that failed.
    XAOutcome followFinalLink(XARestoreEntry *entry);

  private:
    enum class Scope {
        Trusting,      // paths as written
        Beneath,       // below the root, by the kernel's below-a-folder open
        BeneathByName, // below the root, a name at a time, without `..` or links
    };
    // A folder kept open: its descriptor, and where its path ends in held_.
    struct Level {
        size_t end;
        int descriptor;
    };

    // The descriptor a path's folders are resolved from, for a path beginning with path[0].
    int base(char first) const;
    XAOutcome reachFolder(const char *key, size_t length, size_t begin, int *folder);
    XAOutcome resolveFrom(const char *key, size_t length, size_t at, int *folder);
    // Opens the first name (or, below the root by the kernel, the first names that fit in one
    // call) of rest below from: the descriptor, and the bytes of rest it took.
    XAOutcome step(int from, const char *rest, size_t length, size_t *taken, int *opened);
    XAOutcome finalEntry(const char *path, size_t begin, size_t end, XARestoreEntry *entry);
    void dropLevels(size_t kept);
    // Copies length bytes of text, NUL-terminated, into buffer.
    static const char *terminated(XAGrowableArray<char> &buffer, const char *text, size_t length);

    XAFinalLink link_;
    Scope scope_ = Scope::Trusting;
    int root_ = -1;  // the root, or "/" when trusting
    int final_ = -1; // the file a final link led to, below the root
    XAGrowableArray<Level> levels_;
    XAGrowableArray<char> held_; // the path of the deepest level, as its dump line wrote it
    XAGrowableArray<char> name_;
    XAGrowableArray<char> whole_; // the last path below the root, NUL-terminated
    XAGrowableArray<char> scratch_;
};
