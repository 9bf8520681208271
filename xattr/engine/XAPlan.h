// What a command line asks for as a whole, read from its options before anything acts: the
// settings. The first pass fills it without side effects; the argument loop, the run and the
// operations read it from the job.
#pragma once

#include <cstdint>
#include <span>

#include "engine/XANamePatterns.h"
#include "formats/XAValueEncoding.h"
#include "platform/XATarget.h"

struct XAOptionRow;

// The switches of the engine's own settings.
// Walks every directory argument (a link to one included, unless XAPlanNoDereference).
constexpr uint32_t XAPlanRecursive = 1U << 0;
// Acts on every symbolic link itself: found with lstat, reached by the calls that do not follow.
constexpr uint32_t XAPlanNoDereference = 1U << 1;
// The exit status tells an unusable command line (2) and anything written to standard error (1).
constexpr uint32_t XAPlanStrict = 1U << 2;
// A restore takes every path below the folder root (--root). Only a stand-alone option reads it:
// a line without one is unusable, and so is one where the setting lacks its folder, which must
// never run as if it had not been given.
constexpr uint32_t XAPlanRooted = 1U << 3;
// Set by an operation whose standard output is a format that scripts read (--dump, --get-value):
// nothing but that format may go there.
constexpr uint32_t XAPlanMachineOutput = 1U << 4;
// Set by an operation that writes or removes attributes: such a command goes on when the reader
// of its standard output goes away, so that every write is made; one without it ends there.
constexpr uint32_t XAPlanWritesAttributes = 1U << 5;
// What prints writes one JSON line a file instead of its text.
constexpr uint32_t XAPlanJSON = 1U << 6;

struct XAPlan {
    // The switches of the options on the line: each one's bits, or-ed together.
    uint32_t switches = 0;
    // False once a setting refused its operands: the command line is then unusable.
    bool usable = true;
    // True once a setting could not keep its operands for want of memory: the command is then
    // not run, and the setting's own message says why (no usage text).
    bool outOfMemory = false;
    // The value encoding of --encoding, the last one given.
    XAValueEncoding encoding = XAValueEncoding::Text;
    // The name patterns of every --match, borrowed from the command line.
    XANamePatterns names;
    // The folder of --root (XAPlanRooted), the last one given, borrowed from the command line;
    // NULL without one.
    const char *root = nullptr;

    XAPlan() = default;
    XAPlan(const XAPlan &) = delete;
    XAPlan &operator=(const XAPlan &) = delete;

    bool has(uint32_t switchBits) const { return (switches & switchBits) == switchBits; }
    // How the files of the line treat a final symbolic link: acted on with XAPlanNoDereference,
    // followed otherwise.
    XAFinalLink finalLink() const {
        return has(XAPlanNoDereference) ? XAFinalLink::ActOn : XAFinalLink::Follow;
    }
};

// The first pass over the options of argv[1..argc-1] (up to the first file, or an option that
// lacks its operands), collecting every row's switches and every setting row's operands into
// *plan. Nothing is printed or made.
void XAPlanRead(std::span<const XAOptionRow> rows, int argc, const char *const argv[],
                XAPlan *plan);

// Whether standard output holds only the formats of the command's operations: the echo of a
// path that names nothing is then left off it (its message on standard error says the same).
bool XAPlanWritesMachineOutput(const XAPlan &plan);

// The exit status of a run under plan: 0 without XAPlanStrict; with it 2 when the command line
// was unusable, else 1 when anything was written to standard error, else 0.
int XAPlanExitStatus(const XAPlan &plan, bool unusable, bool wroteMessages);
