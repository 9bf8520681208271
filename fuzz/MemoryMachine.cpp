/*
 * Holds a file system in memory: a flat map from full path to node, with the root kept apart. add
 * fills it, and the calls that read start at find, which walks a path much as a Linux lookup does
 * and leaves the reason for a failure in errno. Lookups share rest_ and folder_ as scratch space,
 * so two threads must not look up in one object at once, const though the methods are.
 */
#include "MemoryMachine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Linux follows at most 40 links in one lookup.
constexpr int kMaxLinks = 40;

} // namespace

// Makes the folders that are missing on the way: "/sys/block/sda" stores "/sys" and "/sys/block"
// before the node itself. Empty parts and "." are passed over. An existing entry is left as it is,
// so the first add of a path wins.
void MemoryMachine::add(const std::string &path, Kind kind, const std::string &text, unsigned major,
                        unsigned minor) {
    std::string folder;
    Node *parent = &root_;
    for (size_t start = 0; start < path.size();) {
        size_t end = std::min(path.find('/', start), path.size());
        if (end > start && path.compare(start, end - start, ".") != 0) {
            std::string name = path.substr(start, end - start);
            folder.append("/").append(name);
            bool last = path.find_first_not_of('/', end) == std::string::npos;
            auto [entry, made] =
                nodes_.try_emplace(folder, last ? Node{kind, text, major, minor, {}}
                                                : Node{Kind::Folder, "", 0, 0, {}});
            // Only a new entry is listed, at its sorted place, so names holds no duplicates.
            // parent is null below anything but a folder; nodes there are stored but listed
            // nowhere.
            if (made && parent != nullptr) {
                parent->names.insert(
                    std::lower_bound(parent->names.begin(), parent->names.end(), name), name);
            }
            parent = entry->second.kind == Kind::Folder ? &entry->second : nullptr;
        }
        start = end + 1;
    }
}

const MemoryMachine::Node *MemoryMachine::at(const std::string &path) const {
    if (path.empty()) {
        return &root_;
    }
    auto found = nodes_.find(path);
    return found != nodes_.end() ? &found->second : nullptr;
}

const MemoryMachine::Node *MemoryMachine::find(const char *path, std::string *resolved) const {
    std::string &rest = rest_;     // what is left to walk; a link's target goes in front of it
    std::string &folder = folder_; // where the walk is, "" for the root
    rest.assign(path);
    folder.clear();
    const Node *node = &root_;
    int links = 0;
    for (size_t start = 0;;) {
        start = std::min(rest.find_first_not_of('/', start), rest.size());
        if (start == rest.size()) {
            break;
        }
        size_t end = std::min(rest.find('/', start), rest.size());
        std::string_view part(rest.data() + start, end - start);
        start = end;
        if (part == ".") {
            continue;
        }
        if (node->kind != Kind::Folder) {
            errno = ENOTDIR;
            return nullptr;
        }
        if (part == "..") {
            // "/a/b" becomes "/a", and "/a" becomes "". At the root rfind finds nothing and the
            // size stays 0, so ".." cannot climb above it.
            folder.resize(std::min(folder.rfind('/'), folder.size()));
            node = at(folder);
            continue;
        }
        size_t length = folder.size();
        folder.append("/").append(part);
        const Node *next = at(folder);
        if (next == nullptr) {
            errno = ENOENT;
            return nullptr;
        }
        if (next->kind != Kind::Link) {
            node = next;
            continue;
        }
        // Takes the link's name off again, as a relative target starts from the folder that holds
        // the link.
        folder.resize(length);
        if (++links > kMaxLinks || next->text.empty()) {
            errno = next->text.empty() ? ENOENT : ELOOP;
            return nullptr;
        }
        // For "/a/link/c" with link leading to "b", start is 7 and rest becomes "b//c", walked on
        // from "/a"; the doubled slash is skipped. part pointed into the old rest and must not be
        // used after this.
        rest.replace(0, start, next->text + "/");
        start = 0;
        if (next->text[0] == '/') {
            folder.clear();
            node = &root_;
        }
    }
    if (resolved != nullptr) {
        *resolved = folder.empty() ? "/" : folder;
    }
    return node;
}

// Cuts the text to size - 1 bytes to leave room for the NUL, which the result does not count; size
// must be at least 1.
ssize_t MemoryMachine::readFile(const char *path, char *buffer, size_t size) const {
    const Node *node = find(path, nullptr);
    if (node == nullptr) {
        return -1;
    }
    if (node->kind == Kind::Folder || node->kind == Kind::Unreadable) {
        errno = node->kind == Kind::Folder ? EISDIR : EIO;
        return -1;
    }
    // A FIFO without a writer and a device read as empty here.
    size_t count = node->kind == Kind::File ? std::min(node->text.size(), size - 1) : 0;
    memcpy(buffer, node->text.data(), count);
    buffer[count] = '\0';
    return static_cast<ssize_t>(count);
}

FILE *MemoryMachine::openFile(const char *path) const {
    const Node *node = find(path, nullptr);
    if (node == nullptr) {
        return nullptr;
    }
    if (node->kind == Kind::Folder || node->kind == Kind::Unreadable) {
        // Opens, and every read fails, as a folder's does.
        return fopen("/", "re");
    }
    // fmemopen may refuse a length of 0, so an empty text is read from /dev/null.
    if (node->kind != Kind::File || node->text.empty()) {
        return fopen("/dev/null", "re");
    }
    // The stream reads the node's own bytes, not a copy, so the node must outlive it.
    return fmemopen(const_cast<char *>(node->text.data()), node->text.size(), "r");
}

// Gives the names back to back in the sorted order that add keeps, each with its NUL: "sda" and
// "sdb" take 8 bytes. Names with a leading dot are left out. With nothing to show it succeeds with
// null names and a count of 0; otherwise names is a malloc block.
bool MemoryMachine::listFolder(const char *path, IdbitsFolderList *list) const {
    *list = IdbitsFolderList{nullptr, 0};
    const Node *node = find(path, nullptr);
    if (node == nullptr) {
        return false;
    }
    if (node->kind != Kind::Folder) {
        errno = ENOTDIR;
        return false;
    }
    std::string names;
    for (const std::string &name : node->names) {
        if (name[0] != '.') {
            names.append(name).push_back('\0');
            ++list->count;
        }
    }
    if (list->count > 0) {
        list->names = static_cast<char *>(malloc(names.size()));
        if (list->names == nullptr) {
            list->count = 0;
            errno = ENOMEM;
            return false;
        }
        memcpy(list->names, names.data(), names.size());
    }
    return true;
}

bool MemoryMachine::resolvePath(const char *path, char *resolved, size_t size) const {
    std::string at;
    if (find(path, &at) == nullptr) {
        return false;
    }
    // The NUL needs a byte too: "/dev/sda" has 8 characters and needs a size of 9.
    if (at.size() >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(resolved, at.c_str(), at.size() + 1);
    return true;
}

// Describes what a link leads to, since find follows links to the end. An unreadable node counts
// as a file here; its EIO shows only in readFile.
IdbitsNodeFacts MemoryMachine::examine(const char *path) const {
    const Node *node = find(path, nullptr);
    if (node == nullptr) {
        return IdbitsNodeFacts{IdbitsNodeKind::Missing, errno, 0, 0};
    }
    switch (node->kind) {
    case Kind::Folder:
        return IdbitsNodeFacts{IdbitsNodeKind::Folder, 0, 0, 0};
    case Kind::BlockDevice:
        return IdbitsNodeFacts{IdbitsNodeKind::BlockDevice, 0, node->major, node->minor};
    case Kind::File:
    case Kind::Unreadable:
        return IdbitsNodeFacts{IdbitsNodeKind::File, 0, 0, 0};
    default:
        return IdbitsNodeFacts{IdbitsNodeKind::Other, 0, 0, 0};
    }
}
