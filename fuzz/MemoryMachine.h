// A machine held in memory for the live-mode fuzz target: files, folders, links, block device
// nodes and FIFOs by their paths, answered through the seam as Linux would answer them.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "IdbitsMachine.h"

class MemoryMachine final : public IdbitsMachine {
  public:
    enum class Kind { File, Folder, Link, BlockDevice, Fifo, Unreadable };

    explicit MemoryMachine(const IdbitsRootFacts &facts)
        : facts_(facts), root_{Kind::Folder, "", 0, 0, {}} {}

    // Puts a node at an absolute path, with the folders on its way (a node already there, a
    // link included, stays). text is a file's bytes or a link's target.
    void add(const std::string &path, Kind kind, const std::string &text = "", unsigned major = 0,
             unsigned minor = 0);

    IdbitsRootFacts rootFacts() const override { return facts_; }
    ssize_t readFile(const char *path, char *buffer, size_t size) const override;
    FILE *openFile(const char *path) const override;
    bool listFolder(const char *path, IdbitsFolderList *list) const override;
    bool resolvePath(const char *path, char *resolved, size_t size) const override;
    IdbitsNodeFacts examine(const char *path) const override;

  private:
    struct Node {
        Kind kind;
        std::string text;
        unsigned major;
        unsigned minor;
        std::vector<std::string> names; // of a folder's entries, in byte order
    };

    // The node that path leads to with every link followed, and its path; null with errno set
    // as the kernel would (ENOENT, ENOTDIR, ELOOP).
    const Node *find(const char *path, std::string *resolved) const;
    const Node *at(const std::string &path) const;

    IdbitsRootFacts facts_;
    Node root_;
    // By path ("/sys/block"), the root folder apart: looked up by hash, since libFuzzer watches
    // every comparison of bytes and an ordered map's would cost most of a run.
    std::unordered_map<std::string, Node> nodes_;
    // The walk's own room, kept from one lookup to the next so that a lookup allocates nothing.
    mutable std::string rest_;
    mutable std::string folder_;
};
