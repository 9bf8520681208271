/*
 * Builds a small sysfs-like tree of files, folders and relative links below a temporary folder,
 * for tests to read in place of the real one. add lays out the devices and records each one's
 * folder in folders_, where later devices look up those they sit on, so the order of the list
 * matters. write, makeNode and change then place files, device nodes or replacements in the tree
 * and leave folders_ alone.
 */
#include "FakeMachine.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

std::string FakeMachine::folderOf(const std::string &name) const {
    auto found = folders_.find(name);
    if (found == folders_.end()) {
        throw std::runtime_error("fake machine: no device " + name);
    }
    return found->second;
}

// A relative link, as sysfs makes them, from link to target (both below the folder).
void FakeMachine::linkTo(const std::string &link, const std::string &target) const {
    fs::path from = fs::path(path()) / link;
    fs::create_directories(from.parent_path());
    // Worked out from the path text, so the target need not exist yet: sys/block/loop0 gets
    // ../devices/virtual/block/loop0. A link that is already there makes this throw.
    fs::create_symlink((fs::path(path()) / target).lexically_relative(from.parent_path()), from);
}

void FakeMachine::add(const FakeDevice *devices, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const FakeDevice &device = devices[i];
        std::string folder;
        if (device.kind == FakeKind::Disk) {
            folder = std::string("sys/devices/") + device.where;
            std::string parent = fs::path(folder).parent_path().string();
            // A disk at .../0:0:0:0/block/sda belongs to 0:0:0:0, so the block folder is skipped;
            // .../nvme0/nvme0n1 has no such folder and keeps nvme0.
            if (fs::path(parent).filename() == "block") {
                parent = fs::path(parent).parent_path().string();
            }
            linkTo(folder + "/device", parent);
        } else if (device.kind == FakeKind::Partition) {
            folder = folderOf(device.where) + "/" + device.name;
            folder_.write(folder + "/partition", "1\n");
        } else {
            folder = std::string("sys/devices/virtual/block/") + device.name;
        }
        folder_.write(folder + "/dev", std::string(device.number) + "\n");
        folder_.makeFolder(folder + "/holders");
        if (device.kind != FakeKind::Partition) {
            folder_.makeFolder(folder + "/slaves");
            linkTo(std::string("sys/block/") + device.name, folder);
        }
        linkTo(std::string("sys/dev/block/") + device.number, folder);
        if (device.kind == FakeKind::Virtual) {
            std::istringstream below(device.where);
            const std::string slaves = folder + "/slaves/";
            // An empty list, as for loop0, yields no names and leaves slaves empty.
            for (std::string name; below >> name;) {
                linkTo(slaves + name, folderOf(name));
                linkTo(folderOf(name) + "/holders/" + device.name, folder);
            }
        }
        // Recorded last, so a device that names itself as its own base throws in folderOf.
        folders_[device.name] = folder;
    }
}

void FakeMachine::write(const FakeFile *files, size_t count) const {
    for (size_t i = 0; i < count; ++i) {
        folder_.write(std::string("sys/") + files[i].path, files[i].contents);
    }
}

bool FakeMachine::makeNode(const std::string &relative, const std::string &number) const {
    unsigned major = 0;
    unsigned minor = 0;
    if (sscanf(number.c_str(), "%u:%u", &major, &minor) != 2) {
        return false;
    }
    fs::path node = fs::path(path()) / relative;
    fs::create_directories(node.parent_path());
    // False also when the node already exists, since mknod replaces nothing.
    return mknod(node.c_str(), S_IFBLK | 0600, makedev(major, minor)) == 0;
}

void FakeMachine::change(const std::string &entry) const {
    // The first = or > ends the path, so the bytes or target after it may hold either character.
    // Without one, the last character is the kind: "serial/" is the path "serial" and the kind /.
    size_t mark = entry.find_first_of("=>");
    std::string relative =
        mark == std::string::npos ? entry.substr(0, entry.size() - 1) : entry.substr(0, mark);
    char kind = mark == std::string::npos ? entry.back() : entry[mark];
    // Links on the way are followed, the last part is replaced whatever it is.
    fs::path at = fs::weakly_canonical((fs::path(path()) / relative).parent_path()) /
                  fs::path(relative).filename();
    // Removes a link itself and not what it points to; a missing path is no error.
    fs::remove_all(at);
    fs::create_directories(at.parent_path());
    if (kind == '/') {
        fs::create_directory(at);
    } else if (kind == '|') {
        if (mkfifo(at.c_str(), 0600) != 0) {
            throw std::runtime_error("fake machine: no FIFO at " + at.string());
        }
    } else if (kind == '>') {
        fs::create_symlink(entry.substr(mark + 1), at);
    } else {
        std::ofstream(at, std::ios::binary) << entry.substr(mark + 1);
    }
}
